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
import { clickAt, dragThrough, pointerTo, screenPoint } from '../lib/xinput.js';

/** The value each dot of a view shows, by actuator index (its title reads "N%"). */
async function dotValues(ed, view) {
  return ed.driver.executeScript(
    `const out = {};
     for (const d of document.querySelectorAll('[data-testid="view-${view}"] [data-testid^="dot-"]'))
       out[d.dataset.testid.slice(4)] = Number(d.title.replace('%', ''));
     return out;`,
  );
}

/** The hit circles of a view's dots, with their actuator index and page rectangle. */
async function hitCircles(ed, view) {
  const els = await ed.driver.findElements(By.css(`[data-testid="view-${view}"] [data-testid^="hit-"]`));
  return Promise.all(els.map(async (el) => ({ el, index: (await el.getAttribute('data-testid')).slice(4), rect: await el.getRect() })));
}

async function keyCount(ed) {
  return (await ed.findAll('key-diamond')).length;
}

test('keys with K and the toolbar, painted with the brush, filled and cleared on the selected views', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
    const [sample] = await ed.oneBlock('one sample');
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

// With the real mouse (X input): the brush paints the dot a stroke begins on, a press and
// release without moving toggles a dot once, and a stroke that comes back to its first dot
// leaves it painted. What the key holds is read back from the file the back end saves.
test('with the real mouse a stroke paints the dot it starts inside, a click toggles one, a stroke back to its first dot keeps it', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
    const [sample] = await ed.oneBlock('one sample');
    // The sample's first key (at 0 s, 100 everywhere) selected and cleared; the intensity 60.
    await ed.setCursor(1);
    await ed.click(await ed.inside(await ed.block(sample.id), 'sample-label'));
    await ed.click(await ed.find('previous-key'));
    await until(async () => (await ed.find('intensity-field')).isEnabled(), 'the key is selected');
    await ed.click(await ed.find('tool-clear'));
    await until(async () => Object.values(await dotValues(ed, 'Front')).every((v) => v === 0), 'the key is cleared');
    const intensity = await ed.find('intensity-field');
    await ed.replaceText(intensity, '60');
    await ed.blur();
    await until(async () => (await intensity.getAttribute('value')) === '60', 'intensity 60');

    // A stroke from inside the leftmost dot of the Left view, 6 px off its centre, out to the
    // left where no other dot lies.
    const left = (await hitCircles(ed, 'Left')).sort((a, b) => a.rect.x - b.rect.x)[0];
    const inside = await screenPoint(driver, left.el, { dx: 6, dy: 3 });
    dragThrough([inside, { x: inside.x - 60, y: inside.y }], { steps: 6 });
    await until(async () => (await dotValues(ed, 'Left'))[left.index] === 60, 'the stroke painted the dot it started in');

    // A click on a clear dot of the Right view sets it; a second click clears it again.
    const right = (await hitCircles(ed, 'Right')).find((h) => h.index !== left.index);
    const centre = await screenPoint(driver, right.el);
    clickAt(centre);
    await until(async () => (await dotValues(ed, 'Right'))[right.index] === 60, 'a click set the dot');
    pointerTo({ x: centre.x + 200, y: centre.y + 200 });
    clickAt(centre);
    await until(async () => (await dotValues(ed, 'Right'))[right.index] === 0, 'a second click cleared it');

    // A stroke over two dots of the Back view, the top two, and back to the first: both painted,
    // the release on the first dot no click that clears it.
    const back = (await hitCircles(ed, 'Back')).filter((h) => h.index !== left.index && h.index !== right.index)
      .sort((a, b) => a.rect.y - b.rect.y || a.rect.x - b.rect.x);
    const [first, second] = back[0].rect.y === back[1].rect.y ? back : [back[0], back.find((h) => h.rect.y === back[0].rect.y) ?? back[1]];
    const a = await screenPoint(driver, first.el);
    const b = await screenPoint(driver, second.el);
    dragThrough([a, b, a], { steps: 8 });
    await until(async () => {
      const v = await dotValues(ed, 'Back');
      return v[first.index] === 60 && v[second.index] === 60;
    }, 'the stroke back to its first dot left both painted');
    pointerTo({ x: 1, y: 1 });
    await ed.screenshot('journey-body-real-brush');

    const saved = await ed.saveAs(path.join(runFolder('qs-journey-'), 'brush.opn'));
    const weights = saved.tracks[0].samples[0].spatKeyframes.find((k) => k.timestamp === 0).weights;
    const painted = new Set([left.index, first.index, second.index].map(Number));
    assert.deepEqual(
      weights.map((w, i) => [i, w]).filter(([, w]) => w !== 0),
      [...painted].sort((x, y) => x - y).map((i) => [i, 60]),
      JSON.stringify(weights),
    );
  } finally {
    await ed.stop();
  }
});
