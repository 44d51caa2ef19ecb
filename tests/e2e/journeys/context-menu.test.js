// The context menu at the window's smallest size (1250 by 600): a right press on a sample low
// in the timeline and on one near the window's right edge opens a menu whose every item lies
// inside the window, above or to the left of the pointer where it must. A screenshot of each
// menu is kept under the build folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, until } from '../lib/editor.js';

// Every item of the open menu that leaves the window, and the menu's rectangle.
const MENU_CHECK = `
  const menu = document.querySelector('[data-testid="context-menu"]');
  if (!menu || getComputedStyle(menu).visibility === 'hidden') return null;
  const W = window.innerWidth, H = window.innerHeight;
  const items = [...menu.querySelectorAll('[role="menuitem"]')];
  const out = items.filter((el) => {
    const r = el.getBoundingClientRect();
    return r.left < 0 || r.top < 0 || r.right > W + 0.5 || r.bottom > H + 0.5;
  }).map((el) => el.textContent.trim());
  const r = menu.getBoundingClientRect();
  return { items: items.length, out, menu: [r.left, r.top, r.right, r.bottom], window: [W, H] };`;

test('at 1250 by 600 the context menu of a sample low in the timeline or near the right edge opens inside the window', async () => {
  const ed = await openEditor();
  try {
    const size = await ed.driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.ok(size[0] <= 1250 && size[1] <= 600, `the window is at its smallest: ${size}`);
    // At this size the first row is the lowest shown, near the window's bottom edge. Zoomed out
    // once, so that a sample at the row's start ends well before one near the right edge.
    const lane = await (await ed.lane(0)).getRect();
    await ed.click(await ed.find('zoom-out'));
    await ed.drag(await ed.libraryEffect('Heartbeat 2'), { x: lane.x + 30, y: lane.y + lane.height / 2 });
    const [low] = await ed.oneBlock('the sample at the start of the row');
    await ed.drag(await ed.libraryEffect('Jump 1'), { x: size[0] - 120, y: lane.y + lane.height / 2 });
    const blocks = await until(async () => {
      const b = await ed.blocks();
      return b.length === 2 && b;
    }, 'the sample near the right edge');
    const right = blocks.find((b) => b.id !== low.id);
    // What shows of the lanes: a block may run on past the view's right end.
    const body = await (await ed.find('timeline-body')).getRect();
    const presses = [
      // Low in the timeline, near the bottom of the first sample.
      ['low', low.id, (r) => ({ x: r.x + Math.min(r.width / 2, 60), y: Math.min(r.y + r.height, body.y + body.height) - 6 })],
      // Near the window's right edge, on the sample there.
      ['right', right.id, (r) => ({ x: Math.min(r.x + r.width, body.x + body.width) - 8, y: r.y + 30 })],
    ];
    for (const [name, id, at] of presses) {
      const point = at(await (await ed.block(id)).getRect());
      await ed.driver.actions().move({ x: Math.round(point.x), y: Math.round(point.y) }).contextClick().perform();
      const shown = await until(() => ed.driver.executeScript(MENU_CHECK), `the ${name} sample's menu`);
      assert.ok(shown.items > 3, JSON.stringify(shown));
      const where = `the ${name} sample's menu at ${JSON.stringify(point)}: ${JSON.stringify(shown)}`;
      assert.deepEqual(shown.out, [], where);
      // Above the pointer low in the timeline, to its left near the right edge.
      if (name === 'low') assert.ok(shown.menu[3] <= point.y + 1, where);
      if (name === 'right') assert.ok(shown.menu[2] <= point.x + 1, where);
      await ed.screenshot(`context-menu-${name}`);
      // Closed by a press elsewhere before the next.
      await ed.blur();
      await until(async () => (await ed.findAll('context-menu')).length === 0, 'the menu closes');
    }
  } finally {
    await ed.app.stop();
  }
});
