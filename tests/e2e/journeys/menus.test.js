// Every context menu of the editor in the real program, pressed as a designer presses it: the
// sample's menu, entry by entry; a key's menu on the ruler and the ruler's "Paste keyframe";
// the header column's "Add Track". Each menu's entries are read as shown (their names, their
// shortcut texts, which are greyed and how they are grouped), and what each entry did is read
// from the page and from the file a save wrote.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { byText, openEditor, until, Key, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

// At the first zoom one second is 200 px.
const PX_PER_SECOND = 200;

/** The open context menu as shown: its groups, each a list of [name, shortcut text, enabled]. */
async function shownMenu(ed) {
  return ed.driver.executeScript(`
    const menu = document.querySelector('[data-testid="context-menu"]');
    if (!menu) return null;
    return [...menu.querySelectorAll('ul')].map((ul) => [...ul.querySelectorAll('[role="menuitem"]')].map((b) => {
      const [name, shortcut] = b.querySelectorAll('span');
      return [name.textContent, shortcut.textContent, b.getAttribute('aria-disabled') !== 'true'];
    }));`);
}

/** A right press at the page point {x, y}, the menu's entries emptied first; gives the menu it opened. */
async function menuAt(ed, at) {
  await ed.emptyContextMenu();
  await ed.driver.actions().move({ x: Math.round(at.x), y: Math.round(at.y) }).contextClick().perform();
  return until(() => shownMenu(ed), `a menu at ${JSON.stringify(at)}`);
}

/** Chooses `name` in the open menu and waits for the menu to close. */
async function choose(ed, name) {
  await ed.click(await ed.driver.findElement(byText(name, 'context-menu')));
  await until(async () => (await ed.findAll('context-menu')).length === 0, `the menu closes after ${name}`);
}

const closeMenu = (ed) => ed.emptyContextMenu();

const tempFile = (name) => path.join(runFolder('qs-journey-'), name);

/** The sample menu as the designer should see it, with the entries that can be chosen marked. */
function sampleMenu({ pasteKey = false, loop = true, looping = false, envelope = false, keyframes = false, speed = false }) {
  return [
    [['Copy', 'Ctrl+C', true], ['Paste key', 'Ctrl+V', pasteKey]],
    [[looping ? 'Delete Loop' : 'Loop Sample', 'Ctrl+L', loop]],
    [['Delete Volume Envelope', '', envelope], ['Delete Keyframes', '', keyframes], ['Delete Sample', 'Del', true], ['Reset speed', '', speed]],
  ];
}

test('the sample menu: each entry greyed when it can do nothing, and each doing what it names', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
    const [first] = await ed.oneBlock('one sample');
    const lane = await (await ed.lane(0)).getRect();
    // A point on a block, in the envelope's part (below the label), `dx` px from its left edge.
    const onBlock = async (id, dx = 40) => {
      const r = await (await ed.block(id)).getRect();
      return { x: r.x + dx, y: r.y + 60 };
    };

    // A fresh sample alone on its row: Copy, the loop, Delete Sample.
    assert.deepEqual(await menuAt(ed, await onBlock(first.id)), sampleMenu({}));

    // Copy, then Ctrl+V with the cursor at 3 s: a copy of it there.
    await choose(ed, 'Copy');
    await ed.setCursor(3);
    await ed.chord('v', Key.CONTROL);
    const blocks = await until(async () => {
      const b = await ed.blocks();
      return b.length === 2 && b;
    }, 'the copy is pasted');
    const copy = blocks.find((b) => b.id !== first.id);
    assert.ok(Math.abs(copy.left - 3 * PX_PER_SECOND) <= 1.5, JSON.stringify(blocks));
    assert.ok(Math.abs(copy.width - first.width) <= 1, JSON.stringify(blocks));

    // With a sample after it on the row the first cannot loop; the copy, last on the row, loops
    // to the view's end, and then its entry is "Delete Loop".
    assert.deepEqual(await menuAt(ed, await onBlock(first.id)), sampleMenu({ loop: false }));
    await closeMenu(ed);
    assert.deepEqual(await menuAt(ed, await onBlock(copy.id)), sampleMenu({}));
    await choose(ed, 'Loop Sample');
    await until(async () => (await ed.blocks()).find((b) => b.id === copy.id).width > lane.width - copy.left - 2, 'the copy loops');
    assert.deepEqual(await menuAt(ed, await onBlock(copy.id)), sampleMenu({ looping: true }));
    await choose(ed, 'Delete Loop');
    await until(async () => Math.abs((await ed.blocks()).find((b) => b.id === copy.id).width - first.width) <= 1, 'the loop is gone');

    // A key copied from the ruler's key menu: "Paste key" on the first sample adds it at the
    // cursor (1 s); then "Delete Keyframes" leaves the first key alone.
    await ed.click(await ed.inside(await ed.block(first.id), 'sample-label'));
    const [diamond] = await ed.findAll('key-diamond');
    // The key at 0 s: its diamond's right half, the half inside the ruler.
    await ed.contextMenu(diamond, 'Copy keyframe', 3);
    await ed.setCursor(1);
    assert.deepEqual(await menuAt(ed, await onBlock(first.id, 100)), sampleMenu({ pasteKey: true, loop: false }));
    await choose(ed, 'Paste key');
    // The diamonds on the ruler over the first sample (the copy's start 3 s in), once it is
    // selected: the keys of a selected sample are drawn as elements.
    const keysOfFirst = async () => {
      await ed.click(await ed.inside(await ed.block(first.id), 'sample-label'));
      const ruler = await (await ed.find('ruler-layer')).getRect();
      const xs = await Promise.all((await ed.findAll('key-diamond')).map(async (d) => (await d.getRect()).x));
      return xs.filter((x) => x < ruler.x + 2.5 * PX_PER_SECOND).length;
    };
    await until(async () => (await keysOfFirst()) === 2, 'the key is pasted');
    assert.deepEqual(await menuAt(ed, await onBlock(first.id)), sampleMenu({ pasteKey: true, loop: false, keyframes: true }));
    await choose(ed, 'Delete Keyframes');
    await until(async () => (await keysOfFirst()) === 1, 'one key left');

    // An envelope point added with a double click: "Delete Volume Envelope" takes it away.
    const envelope = await ed.inside(await ed.block(first.id), 'volume-envelope');
    const box = await envelope.getRect();
    await ed.doubleClick(envelope, 0, -Math.round(box.height / 2) + 6);
    await until(async () => (await ed.findAll('envelope-point')).length === 1, 'a point on the envelope');
    assert.deepEqual(await menuAt(ed, await onBlock(first.id, 150)), sampleMenu({ pasteKey: true, loop: false, envelope: true }));
    await choose(ed, 'Delete Volume Envelope');
    await until(async () => (await ed.findAll('envelope-point')).length === 0, 'the envelope is gone');

    // The speed changed with Shift on the end handle: "Reset speed" brings back speed 1.
    const end = await ed.inside(await ed.block(first.id), 'handle-end');
    await ed.drag(end, end, { toX: -100, steps: 6, hold: [Key.SHIFT] });
    await until(async () => (await ed.blocks()).find((b) => b.id === first.id).width < first.width - 50, 'the sample is faster');
    assert.deepEqual(await menuAt(ed, await onBlock(first.id)), sampleMenu({ pasteKey: true, loop: false, speed: true }));
    await choose(ed, 'Reset speed');
    await until(async () => Math.abs((await ed.blocks()).find((b) => b.id === first.id).width - first.width) <= 1, 'speed 1 again');

    // What the file holds: the first sample as it began, the copy at 3 s, neither looping.
    const saved = (await ed.saveAs(tempFile('menu.opn'))).tracks[0].samples;
    assert.equal(saved.length, 2, JSON.stringify(saved));
    const [a, b] = [...saved].sort((x, y) => x.timestamp - y.timestamp);
    assert.deepEqual([a.timestamp, a.speed, a.repeatCount, a.spatKeyframes.length, a.volumeKeyframes.length], [0, 1, 1, 1, 0]);
    assert.deepEqual([Math.abs(b.timestamp - 3) <= 0.011, b.speed, b.repeatCount], [true, 1, 1], JSON.stringify(b));

    // "Delete Sample" removes the copy.
    await menuAt(ed, await onBlock(copy.id));
    await choose(ed, 'Delete Sample');
    await until(async () => (await ed.blocks()).length === 1, 'the copy is deleted');
    await ed.screenshot('journey-sample-menu');
  } finally {
    await ed.stop();
  }
});

test('a key\'s menu on the ruler copies the key and deletes it, and the ruler\'s "Paste keyframe" puts the copy under the pointer', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
    const [sample] = await ed.oneBlock('one sample');
    const label = async () => ed.inside(await ed.block(sample.id), 'sample-label');
    const ruler = await (await ed.find('ruler-layer')).getRect();
    const rulerY = ruler.y + ruler.height / 1.5;
    // The diamond of the key at `t` s, once the sample is selected (its keys drawn as elements).
    const diamondAt = async (t) => {
      await ed.click(await label());
      return until(async () => {
        for (const d of await ed.findAll('key-diamond')) {
          const r = await d.getRect();
          if (Math.abs(r.x + r.width / 2 - (ruler.x + t * PX_PER_SECOND)) <= 3) return d;
        }
        return undefined;
      }, `the diamond at ${t} s`);
    };
    // The sample's first key (its only one) cannot be deleted. Its diamond half shows at 0 s.
    await diamondAt(0);
    const keyMenu = (deletable) => [[['Copy keyframe', 'Ctrl+C', true], ['Delete', 'Backspace', deletable]]];
    assert.deepEqual(await menuAt(ed, { x: ruler.x + 3, y: rulerY }), keyMenu(false));
    await closeMenu(ed);

    // A second key at 1 s (K), cleared with the tools bar once selected by the press on it.
    await ed.setCursor(1);
    await ed.click(await label());
    await ed.keys('k');
    const one = await diamondAt(1);
    assert.deepEqual(await menuAt(ed, { x: ruler.x + PX_PER_SECOND, y: rulerY }), keyMenu(true));
    await closeMenu(ed);
    await ed.click(one);
    await until(async () => (await ed.find('intensity-field')).isEnabled(), 'the key at 1 s is selected');
    await ed.click(await ed.find('tool-clear'));
    await menuAt(ed, { x: ruler.x + PX_PER_SECOND, y: rulerY });
    await choose(ed, 'Copy keyframe');

    // "Paste keyframe" on the ruler: greyed without exactly one sample selected; with it, the
    // copied key goes to the time under the pointer, 1.5 s.
    await ed.click(await ed.find('lanes'));
    await until(async () => !(await ed.blocks()).some((b) => b.selected), 'nothing selected');
    const at = { x: ruler.x + 1.5 * PX_PER_SECOND, y: rulerY };
    assert.deepEqual(await menuAt(ed, at), [[['Paste keyframe', 'Ctrl+V', false]]]);
    await closeMenu(ed);
    await ed.click(await label());
    assert.deepEqual(await menuAt(ed, at), [[['Paste keyframe', 'Ctrl+V', true]]]);
    await choose(ed, 'Paste keyframe');
    await diamondAt(1.5);

    // "Delete" on the key at 1 s.
    await diamondAt(1);
    await menuAt(ed, { x: ruler.x + PX_PER_SECOND, y: rulerY });
    await choose(ed, 'Delete');

    const keys = (await ed.saveAs(tempFile('keys.opn'))).tracks[0].samples[0].spatKeyframes;
    assert.equal(keys.length, 2, JSON.stringify(keys));
    const [first, pasted] = [...keys].sort((a, b) => a.timestamp - b.timestamp);
    assert.deepEqual([first.timestamp, first.weights.every((w) => w === 100)], [0, true]);
    assert.ok(Math.abs(pasted.timestamp - 1.5) <= 0.011, JSON.stringify(keys));
    assert.ok(pasted.weights.every((w) => w === 0), JSON.stringify(keys));
    await ed.screenshot('journey-key-menus');
  } finally {
    await ed.stop();
  }
});

test('the header column\'s menu has one entry, "Add Track", which adds a track; a header\'s own menu is its own', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    const button = await ed.find('add-track');
    const r = await button.getRect();
    // Below the last header, on the column's button: a right press gives the column's menu.
    assert.deepEqual(await menuAt(ed, { x: r.x + 20, y: r.y + r.height / 2 }), [[['Add Track', '', true]]]);
    await choose(ed, 'Add Track');
    await until(async () => (await ed.headers()).length === 2, 'a second track');
    const stripe = await ed.inside(await ed.header(0), 'track-stripe');
    const s = await stripe.getRect();
    assert.deepEqual(await menuAt(ed, { x: s.x + s.width / 2, y: s.y + s.height / 2 }), [[['Delete Track', '', true]]]);
    await closeMenu(ed);
    assert.equal((await ed.headers()).length, 2);
  } finally {
    await ed.stop();
  }
});
