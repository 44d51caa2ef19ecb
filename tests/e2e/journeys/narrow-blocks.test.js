// Zoomed out until a sample is 32 and then 16 pixels wide, in the real program: a right press
// anywhere on the block opens its menu (its handles and its envelope's line included), a press between its handles
// selects it and a drag from there moves it, before and after it is selected.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { byText, openEditor, until, ROOMY } from '../lib/editor.js';

// "Injured" lasts 2.568875 s; one zoom step out halves the pixels a second (200 at the first
// zoom), so four steps show it 32 px wide and five 16 px.
const EFFECT = 'Injured';
const LEVELS = [
  { steps: 4, width: 32, pxPerSecond: 12.5 },
  { steps: 5, width: 16, pxPerSecond: 6.25 },
];

const menuOpen = async (ed) => (await ed.driver.findElements(byText('Delete Sample', 'context-menu'))).length > 0;

test('at the zoom levels where a block is 32 and 16 px wide, it is given its menu, selected and moved wherever it is pressed', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    await ed.doubleClick(await ed.libraryEffect(EFFECT));
    const [{ id }] = await ed.oneBlock('one sample');
    const lane = await (await ed.lane(0)).getRect();
    // An envelope point half way up near the sample's start: its level line crosses the block
    // where the right presses below the label land, right of the point.
    const envelope = await ed.inside(await ed.block(id), 'volume-envelope');
    const line = await envelope.getRect();
    await ed.doubleClick(envelope, -Math.round(line.width / 2) + 10);
    await until(async () => (await ed.findAll('envelope-point')).length === 1, 'a point on the envelope');
    const lineY = line.y + line.height / 2 - lane.y;
    let zoomSteps = 0;
    // The sample's origin, in seconds, as the designer moves it.
    let origin = 0;
    for (const level of LEVELS) {
      while (zoomSteps < level.steps) {
        await ed.click(await ed.find('zoom-out'));
        zoomSteps += 1;
      }
      // Nothing selected: a narrow block may be painted alone, without an element.
      await driver.actions().move({ x: Math.round(lane.x + lane.width - 20), y: Math.round(lane.y + 40) }).click().perform();
      await until(async () => !(await ed.blocks()).some((b) => b.selected), 'nothing selected');
      const left = lane.x + Math.round(origin * level.pxPerSecond);
      const where = `${level.width} px`;
      await until(async () => {
        const shown = (await ed.blocks()).find((b) => b.id === id);
        return !shown || Math.abs(shown.width - level.width) <= 1;
      }, `the block is ${where} wide`);

      // Right presses across the block, on its label row and on its envelope's line: each opens its menu.
      // What the right presses landed on.
      const hit = new Set();
      const rightPresses = async (state) => {
        for (const dx of [1, level.width / 4, level.width / 2, (3 * level.width) / 4, level.width - 1.5]) {
          for (const dy of [8, lineY]) {
            const at = { x: Math.round(left + dx), y: Math.round(lane.y + dy) };
            await ed.emptyContextMenu();
            await driver.actions().move(at).perform();
            hit.add(await driver.executeScript('return document.elementFromPoint(arguments[0], arguments[1])?.dataset.testid', at.x, at.y));
            await driver.actions().move(at).contextClick().perform();
            await until(() => menuOpen(ed), `${where}, ${state}: the menu of a right press at ${dx} px, ${dy} px into the block`, 5000);
          }
        }
      };
      await rightPresses('not selected');
      await ed.emptyContextMenu();
      // At 32 px the presses met every part of the block's element; at 16 px there is none.
      if (level.width === 32) {
        assert.deepEqual([...hit].sort(), ['envelope-segment', 'handle-end', 'handle-start', 'sample-label'], [...hit].join());
      } else assert.deepEqual([...hit], ['track-lane']);

      // A press in the middle selects it; a drag from there moves it 40 px (whatever the handles).
      const middle = { x: Math.round(left + level.width / 2), y: Math.round(lane.y + 8) };
      const dragBy = async (dx) => {
        let chain = driver.actions().move(middle).press();
        for (let i = 1; i <= 8; i++) chain = chain.move({ x: Math.round(middle.x + (dx * i) / 8), y: middle.y, duration: 20 });
        await chain.release().perform();
      };
      await dragBy(40);
      origin += 40 / level.pxPerSecond;
      const moved = await until(async () => {
        const b = (await ed.blocks()).find((x) => x.id === id);
        return b && b.selected && Math.abs(b.left - (left - lane.x + 40)) <= 2 && b;
      }, `${where}: the press selected the block and the drag moved it 40 px`);
      assert.ok(Math.abs(moved.width - level.width) <= 1, JSON.stringify(moved));

      // Selected, it has its handles: a right press anywhere still opens the menu, and a drag
      // from its middle moves it back.
      const selectedLeft = lane.x + moved.left;
      middle.x = Math.round(selectedLeft + level.width / 2);
      for (const dx of [1, level.width / 2, level.width - 1.5]) {
        const at = { x: Math.round(selectedLeft + dx), y: Math.round(lane.y + lineY) };
        await ed.emptyContextMenu();
        await driver.actions().move(at).contextClick().perform();
        await until(() => menuOpen(ed), `${where}, selected: the menu of a right press at ${dx} px into the block`, 5000);
      }
      await dragBy(-40);
      origin -= 40 / level.pxPerSecond;
      await until(async () => {
        const b = (await ed.blocks()).find((x) => x.id === id);
        return b && Math.abs(b.left - (selectedLeft - lane.x - 40)) <= 2;
      }, `${where}: a drag from the selected block's middle moved it back`);
      await ed.screenshot(`journey-narrow-block-${level.width}`);
    }
  } finally {
    await ed.stop();
  }
});
