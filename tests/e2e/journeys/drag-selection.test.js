// Drags on the editor's pointer surfaces, made with the real mouse on the display (X input,
// not WebDriver's actions): a sample's label and each of its handles, the empty lanes, the
// ruler, a volume envelope and the body view. None of them leaves text of the page selected,
// while a text field still selects its text under a drag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, until, ROOMY } from '../lib/editor.js';
import { drag, pointerTo, screenPoint } from '../lib/xinput.js';

// Each press and release the page heard, with the data-testids of its target and its ancestors.
const WATCH = `
  window.__pointer = [];
  for (const type of ['mousedown', 'mouseup']) {
    window.addEventListener(type, (e) => {
      const on = [];
      for (let el = e.target instanceof Element ? e.target : null; el; el = el.parentElement) {
        if (el.dataset?.testid) on.push(el.dataset.testid);
      }
      window.__pointer.push({ type, on });
    }, true);
  }`;

/** What the page holds selected: the text, and whether the selection is collapsed. */
const SELECTION = `
  const s = getSelection();
  return { text: s.toString(), collapsed: s.isCollapsed, ranges: s.rangeCount };`;

test('no drag on the timeline, the ruler, an envelope or the body view selects text of the page', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    const heartbeat = await ed.libraryEffect('Heartbeat 2');
    const laneRect = await (await ed.lane(0)).getRect();
    await ed.drag(heartbeat, { x: laneRect.x + 100, y: laneRect.y + 30 });
    const [{ id }] = await ed.oneBlock('one sample on the timeline');
    await driver.executeScript(WATCH);

    // One real drag: it starts on the element `testid` (inside the block unless `anywhere`),
    // and the page hears the press there and the release.
    async function realDrag(what, testid, { dx = 0, dy = 0, from, moveX = 0, moveY = 0, hold = [], anywhere = false } = {}) {
      await driver.executeScript('getSelection().removeAllRanges(); window.__pointer.length = 0;');
      const scope = anywhere ? driver : await ed.block(id);
      const el = await scope.findElement({ css: `[data-testid="${testid}"]` });
      const start = await screenPoint(driver, el, { dx, dy, from });
      drag(start, { x: start.x + moveX, y: start.y + moveY }, { hold });
      const heard = await until(async () => {
        const p = await driver.executeScript('return window.__pointer');
        return p.some((e) => e.type === 'mouseup') && p;
      }, `${what}: the release reached the page`);
      const press = heard.find((e) => e.type === 'mousedown');
      assert.ok(press, `${what}: no press reached the page (${JSON.stringify(heard)})`);
      return { press, selection: await driver.executeScript(SELECTION) };
    }

    const block = async () => (await ed.blocks()).find((b) => b.id === id);
    // [what, the element pressed, where on it and the move, whether the drag changes the block]
    const cases = [
      ['move by the label', 'sample-label', { from: 'left', dx: 12, moveX: 120 }, true],
      ['crop at the start', 'handle-start', { moveX: 40 }, true],
      ['speed from the start', 'handle-start', { moveX: -30, hold: ['shift'] }, true],
      ['crop at the end', 'handle-end', { moveX: -60 }, true],
      ['speed to the end', 'handle-end', { moveX: 60, hold: ['shift'] }, true],
      ['repeat from the end', 'handle-end', { moveX: 300, hold: ['ctrl'] }, true],
      ['rubber band on the envelope', 'volume-envelope', { dx: -40, dy: -15, moveX: 80, moveY: 25 }, false],
      ['the empty lanes', 'lanes', { from: 'left', dx: 40, dy: 60, moveX: 200, moveY: 80, anywhere: true }, false],
      ['the ruler', 'ruler-layer', { from: 'left', dx: 50, moveX: 400, anywhere: true }, false],
      ['the body view', 'body-panel', { dx: -300, dy: -60, moveX: 600, moveY: 120, anywhere: true }, false],
    ];
    const faults = [];
    for (const [what, testid, how, changesBlock] of cases) {
      const before = await block();
      const { press, selection } = await realDrag(what, testid, how);
      assert.ok(press.on.includes(testid), `${what}: the press landed on ${press.on.join(' < ')}`);
      if (changesBlock) {
        await until(async () => {
          const b = await block();
          return b.left !== before.left || b.width !== before.width;
        }, `${what}: the drag changed the block (${JSON.stringify(before)})`);
      }
      if (!selection.collapsed || selection.text !== '') faults.push(`${what}: ${JSON.stringify(selection)}`);
    }
    pointerTo({ x: 1, y: 1 });
    await ed.screenshot('drag-selection');
    assert.deepEqual(faults, [], 'drags left text of the page selected');

    // A drag across a text field's own text still selects it.
    const search = await ed.find('library-search-input');
    await ed.replaceText(search, 'Heartbeat');
    const left = await screenPoint(driver, search, { from: 'left', dx: 2 });
    drag(left, { x: left.x + 200, y: left.y });
    assert.ok(await until(async () => driver.executeScript(
      'const f = arguments[0]; return f.selectionEnd - f.selectionStart === f.value.length;', search),
    'the drag selected the field\'s text'));
  } finally {
    await ed.stop();
  }
});
