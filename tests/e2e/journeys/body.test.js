// The designer paints a sample's keys on the body views, in the real program: keys added
// with K and with the keyframe toolbar, moved between, dots painted with the brush (Shift
// erases), the intensity and the brush size changed, fill and clear on the selected views,
// and the values at the cursor showing what was painted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { openEditor, until, Key, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

/** The value each dot of a view shows, by actuator index (its title reads "N%"). */
async function dotValues(ed, view) {
  return ed.driver.executeScript(
    `const out = {};
     for (const d of document.querySelectorAll('[data-testid="view-${view}"] [data-testid^="dot-"]'))
       out[d.dataset.testid.slice(4)] = Number(d.title.replace('%', ''));
     return out;`,
  );
}

async function keyCount(ed) {
  return (await ed.findAll('key-diamond')).length;
}

test('keys with K and the toolbar, painted with the brush, filled and cleared on the selected views', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
    const [sample] = await until(async () => {
      const b = await ed.blocks();
      return b.length === 1 && b;
    }, 'one sample');
    const label = async () => ed.inside(await ed.block(sample.id), 'sample-label');
    const keysAtFirst = await until(() => keyCount(ed), 'the sample shows its first key');

    // The cursor placed on the ruler, the sample selected: K adds a key at the cursor, once.
    await ed.setCursor(1);
    await ed.click(await label());
    await ed.keys('k');
    await until(async () => (await keyCount(ed)) === keysAtFirst + 1, 'K adds a key');
    await ed.keys('k');
    assert.equal(await keyCount(ed), keysAtFirst + 1, 'a second K at the same place adds nothing');
    // The toolbar's button adds another.
    await ed.setCursor(2);
    await ed.click(await label());
    await ed.click(await ed.find('add-remove-key'));
    await until(async () => (await keyCount(ed)) === keysAtFirst + 2, 'the toolbar adds a key');

    // Previous key: the cursor goes back to the key at 1 s and selects it.
    await ed.click(await ed.find('previous-key'));
    await until(async () => Math.abs((await ed.cursorTime()) - 1) <= 0.011, 'the cursor is on the key at 1 s');
    await until(async () => (await ed.find('intensity-field')).isEnabled(), 'the key is selected: intensity is editable');

    // Intensity 60 typed into its field.
    const intensity = await ed.find('intensity-field');
    await ed.click(intensity);
    await ed.replaceText(intensity, '60');
    await ed.blur();

    // A brush stroke that starts beside the front view's dots and runs over three of them
    // paints them at 60.
    const front = await ed.driver.findElements(By.css('[data-testid="view-Front"] [data-testid^="hit-"]'));
    assert.ok(front.length >= 3, `front dots: ${front.length}`);
    const stroke = front.slice(0, 3);
    const frontBox = await ed.find('view-box-Front');
    const corner = await frontBox.getRect();
    const beside = { x: Math.round(corner.x + 8), y: Math.round(corner.y + 8) };
    let chain = ed.driver.actions().move(beside).press();
    for (const dot of stroke) chain = chain.move({ origin: dot, duration: 30 });
    await chain.release().perform();
    const paintedIndices = await Promise.all(stroke.map(async (d) => (await d.getAttribute('data-testid')).slice(4)));
    await until(async () => {
      const v = await dotValues(ed, 'Front');
      return paintedIndices.every((i) => v[i] === 60);
    }, 'the stroke painted 60');

    // Shift held while painting: the brush erases the second dot.
    await ed.driver.actions().move(beside).press().keyDown(Key.SHIFT).move({ origin: stroke[1], duration: 30 })
      .move(beside).release().keyUp(Key.SHIFT).perform();
    await until(async () => (await dotValues(ed, 'Front'))[paintedIndices[1]] === 0, 'Shift erased one dot');
    assert.equal((await dotValues(ed, 'Front'))[paintedIndices[0]], 60);

    // The brush size slider at its right end: the brush's hit area grows.
    const hitBefore = (await stroke[0].getRect()).width;
    const sizeSlider = await ed.inside(await ed.find('brush-size'), 'range-slider');
    const sliderRect = await sizeSlider.getRect();
    await ed.clickAt(sizeSlider, sliderRect.width / 2 - 1, 0);
    await until(async () => (await stroke[0].getRect()).width > hitBefore, 'a larger brush');

    // Only the front view selected (Left, Right and Back toggled off): fill then clear.
    for (const view of ['Left', 'Right', 'Back']) await ed.click(await ed.find(`view-label-${view}`));
    const backBefore = await dotValues(ed, 'Back');
    await ed.click(await ed.find('tool-fill'));
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v === 60), 'fill paints every front dot');
    assert.deepEqual(await dotValues(ed, 'Back'), backBefore, 'the back is not filled');
    const frontIndices = new Set(Object.keys(await dotValues(ed, 'Front')));
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await dotValues(ed, 'Front'))[paintedIndices[1]] === 0, 'undo takes the fill back');
    await ed.chord('y', Key.CONTROL);
    await ed.click(await ed.find('tool-clear'));
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v === 0), 'clear empties the front');
    await ed.chord('z', Key.CONTROL);
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v === 60), 'undo of the clear: filled again');

    // Next key from the key at 1 s: the one at 2 s. Between them, at the cursor, the dots show
    // values between what the two keys hold.
    await ed.click(await ed.find('next-key'));
    await until(async () => Math.abs((await ed.cursorTime()) - 2) <= 0.011, 'the cursor is on the key at 2 s');
    // The cursor set on the ruler (which ends the key's selection): the dots show the values there.
    await ed.setCursor(1);
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v === 60), 'at 1 s the front reads 60');
    // Half way to the key at 2 s, which holds 100 everywhere, the front reads in between.
    await ed.setCursor(1.5);
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v > 60 && v < 100), 'at 1.5 s the front reads between');

    // What reached the back end: the key at 1 s holds 60 on the front actuators.
    const file = path.join(runFolder('qs-journey-'), 'keys.opn');
    const saved = await ed.saveAs(file);
    const spat = saved.tracks[0].samples[0].spatKeyframes;
    assert.equal(spat.length, keysAtFirst + 2, JSON.stringify(spat));
    const atOne = spat.find((k) => Math.abs(k.timestamp - 1) < 0.01);
    assert.ok(atOne, JSON.stringify(spat));
    for (const i of frontIndices) assert.equal(atOne.weights[Number(i)], 60, `actuator ${i}`);

    // The key at 1 s dragged 100 px along the ruler (half a second at this zoom): the cursor
    // follows it, and it lies at 1.5 s with what it held, no key left at 1 s.
    const ruler = await (await ed.find('ruler-layer')).getRect();
    const diamonds = await ed.findAll('key-diamond');
    const centres = await Promise.all(diamonds.map(async (d) => {
      const r = await d.getRect();
      return r.x + r.width / 2;
    }));
    const oneX = ruler.x + 200;
    const nearest = centres.reduce((best, x, i) => (Math.abs(x - oneX) < Math.abs(centres[best] - oneX) ? i : best), 0);
    assert.ok(Math.abs(centres[nearest] - oneX) <= 3, `a diamond at 1 s: ${centres.join(', ')} against ${oneX}`);
    await ed.drag(diamonds[nearest], diamonds[nearest], { toX: 100, steps: 8 });
    await until(async () => Math.abs((await ed.cursorTime()) - 1.5) <= 0.011, 'the cursor follows the key to 1.5 s');
    const moved = (await ed.saveAs(path.join(path.dirname(file), 'moved.opn'))).tracks[0].samples[0].spatKeyframes;
    assert.equal(moved.length, spat.length, JSON.stringify(moved));
    assert.ok(!moved.some((k) => Math.abs(k.timestamp - 1) < 0.01), JSON.stringify(moved));
    const atOneAndHalf = moved.find((k) => Math.abs(k.timestamp - 1.5) <= 0.011);
    assert.ok(atOneAndHalf, JSON.stringify(moved));
    assert.deepEqual(atOneAndHalf.weights, atOne.weights);
    await ed.screenshot('journey-body-keys');
  } finally {
    await ed.stop();
  }
});
