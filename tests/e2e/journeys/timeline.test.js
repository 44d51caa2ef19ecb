// The designer's journeys on the timeline, in the real program: library effects dragged and
// double-clicked onto tracks, samples moved and cropped, each step undone and redone from the
// keyboard; the volume envelope; the tracks' own controls; copy and paste of samples.
// What the page shows is read from its elements; what reached the back end, from the file a
// save wrote.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { byText, openEditor, readPattern, until, Key, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

// At the first zoom one second of the timeline is 200 pixels wide.
const PX_PER_SECOND = 200;
const near = (actual, expected, within, what) =>
  assert.ok(Math.abs(actual - expected) <= within, `${what}: ${actual}, expected ${expected} ± ${within}`);
const tempFile = (name) => path.join(runFolder('qs-journey-'), name);

test('library effects onto tracks: drop, double-click, move along and across, crop, each undone and redone', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    const secondTrack = await ed.addTrack();
    const heartbeat = await ed.libraryEffect('Heartbeat 2');
    const first = await ed.lane(0);
    const second = await ed.lane(secondTrack);
    const laneRect = await first.getRect();

    // Dropped 100 px into the first row: it lands there, at half a second.
    await ed.drag(heartbeat, { x: laneRect.x + 100, y: laneRect.y + 30 });
    let blocks = await ed.oneBlock('one sample on the timeline');
    assert.equal(blocks[0].track, 0);
    near(blocks[0].left, 100, 1.5, 'dropped sample left');
    const heartbeatWidth = blocks[0].width;
    near(heartbeatWidth, 2.27275 * PX_PER_SECOND, 2, 'dropped sample width');
    const dropped = blocks[0].id;

    // Dropped on the second row at 5 s, clear of where the first will move.
    const jump = await ed.libraryEffect('Jump 1');
    const secondRect = await second.getRect();
    await ed.drag(jump, { x: secondRect.x + 1000, y: secondRect.y + 30 });
    blocks = await until(async () => {
      const b = await ed.blocks();
      return b.length === 2 && b;
    }, 'two samples');
    const onSecond = blocks.find((b) => b.track === secondTrack);
    assert.ok(onSecond, JSON.stringify(blocks));
    // The ruler is a little wider than the lanes (its width sets the scale): within 1 %.
    near(onSecond.left, 1000, 10, 'second drop left');

    // Ctrl+Z takes the second drop back, Ctrl+Y brings it again.
    await ed.blur();
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await ed.blocks()).length === 1, 'undo removes the second drop');
    await ed.chord('y', Key.CONTROL);
    await until(async () => (await ed.blocks()).length === 2, 'redo restores the second drop');

    // A double-click in the library adds the effect at time 0 on the first unlocked row.
    const bite = await ed.libraryEffect('Bite 1');
    await ed.doubleClick(bite);
    blocks = await until(async () => {
      const b = await ed.blocks();
      return b.length === 3 && b;
    }, 'double-click adds a sample');
    const added = blocks.find((b) => b.id !== dropped && b.track === 0);
    assert.ok(added, JSON.stringify(blocks));
    near(added.left, 0, 1, 'double-clicked sample left');
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await ed.blocks()).length === 2, 'undo removes the double-clicked sample');
    await ed.chord('y', Key.CONTROL);
    await until(async () => (await ed.blocks()).length === 3, 'redo restores it');

    // Dragging the first sample's label 100 px along its row moves it half a second later.
    const label = await ed.inside(await ed.block(dropped), 'sample-label');
    await ed.drag(label, label, { toX: 100 });
    await until(async () => {
      const b = (await ed.blocks()).find((x) => x.id === dropped);
      return Math.abs(b.left - 200) <= 26 && b.track === 0;
    }, 'the sample moved along its row');
    await ed.chord('z', Key.CONTROL);
    await until(async () => Math.abs((await ed.blocks()).find((x) => x.id === dropped).left - 100) <= 1.5, 'undo puts it back');
    await ed.chord('y', Key.CONTROL);
    await until(async () => Math.abs((await ed.blocks()).find((x) => x.id === dropped).left - 200) <= 26, 'redo moves it again');

    // Dragged down by one row, it changes track and keeps its time.
    const movedLeft = (await ed.blocks()).find((x) => x.id === dropped).left;
    const rowPitch = (await second.getRect()).y - laneRect.y;
    const label2 = await ed.inside(await ed.block(dropped), 'sample-label');
    await ed.drag(label2, label2, { toY: rowPitch, steps: 8 });
    await until(async () => (await ed.blocks()).find((x) => x.id === dropped)?.track === secondTrack, 'the sample moved to the second row');
    near((await ed.blocks()).find((x) => x.id === dropped).left, movedLeft, 26, 'its time across rows');
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await ed.blocks()).find((x) => x.id === dropped)?.track === 0, 'undo puts it on the first row');
    await ed.chord('y', Key.CONTROL);
    await until(async () => (await ed.blocks()).find((x) => x.id === dropped)?.track === secondTrack, 'redo moves it down again');

    // Its end handle dragged 100 px to the left crops half a second off its end.
    const handle = await ed.inside(await ed.block(dropped), 'handle-end');
    await ed.drag(handle, handle, { toX: -100 });
    await until(async () => {
      const b = (await ed.blocks()).find((x) => x.id === dropped);
      return Math.abs(b.width - (heartbeatWidth - 100)) <= 26;
    }, 'the sample is cropped');
    const croppedWidth = (await ed.blocks()).find((x) => x.id === dropped).width;
    await ed.chord('z', Key.CONTROL);
    await until(async () => Math.abs((await ed.blocks()).find((x) => x.id === dropped).width - heartbeatWidth) <= 1.5, 'undo uncrops');
    await ed.chord('y', Key.CONTROL);
    await until(async () => Math.abs((await ed.blocks()).find((x) => x.id === dropped).width - croppedWidth) <= 1.5, 'redo crops again');

    // What reached the back end: the saved pattern holds the three samples where they show.
    const pattern = await ed.saveAs(tempFile('library.opn'));
    const all = pattern.tracks.flatMap((t, row) => t.samples.map((s) => ({ ...s, row })));
    assert.equal(all.length, 3, JSON.stringify(pattern.tracks));
    const moved = all.find((s) => s.row === 1 && s.stopCrop > 0);
    assert.ok(moved, 'the cropped sample is on the second track');
    near(moved.timestamp, movedLeft / PX_PER_SECOND, 0.01, 'saved time of the moved sample');
    // The crop is kept as the end point in the signal: half a second before its end.
    near(moved.stopCrop, 2.27275 - 0.5, 0.13, 'saved crop of the end');
    const jumped = all.find((s) => s.row === 1 && s.stopCrop === 0);
    near(jumped.timestamp, 5, 0.05, 'saved drop time on the second row');
    const bitten = all.find((s) => s.row === 0);
    assert.equal(bitten.timestamp, 0);
    await ed.screenshot('journey-library-samples');
  } finally {
    await ed.stop();
  }
});

test('a handle dragged shows the block\'s edge under the pointer in every step before the release', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    const lane = await (await ed.lane(0)).getRect();
    await ed.drag(await ed.libraryEffect('Heartbeat 2'), { x: lane.x + 100, y: lane.y + 30 });
    const [dropped] = await ed.oneBlock('one sample on the timeline');
    const edges = () =>
      ed.driver.executeScript(
        'const r = document.querySelector(`[data-testid="sample-block"][data-sample="${arguments[0]}"]`).getBoundingClientRect(); return { left: r.left, right: r.right };',
        dropped.id,
      );
    // [what, handle, keys held, pointer travel in px]: one repetition is the block's width.
    const cases = [
      ['a crop of the end', 'end', [], -120],
      ['a crop of the start', 'start', [], 90],
      ['a change of speed from the end', 'end', [Key.SHIFT], 150],
      ['a repeat from the end', 'end', [Key.CONTROL], Math.round(dropped.width)],
    ];
    for (const [what, side, hold, travel] of cases) {
      const handle = await ed.inside(await ed.block(dropped.id), `handle-${side}`);
      const r = await handle.getRect();
      const from = { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
      let chain = ed.driver.actions();
      for (const k of hold) chain = chain.keyDown(k);
      await chain.move({ x: from.x, y: from.y }).press().perform();
      const repeat = hold.includes(Key.CONTROL);
      for (let i = 1; i <= 4; i++) {
        const x = from.x + Math.round((travel * i) / 4);
        await ed.driver.actions().move({ x, y: from.y, duration: 20 }).perform();
        // Still pressed: the edge dragged stands where the pointer is (a repeat, by whole
        // repetitions, only where one ends).
        if (repeat && i < 4) continue;
        const at = await edges();
        near(side === 'end' ? at.right : at.left, x, 6, `${what}, step ${i}: the block's ${side} before the release`);
      }
      chain = ed.driver.actions().release();
      for (const k of hold) chain = chain.keyUp(k);
      await chain.perform();
      await until(async () => Math.abs((side === 'end' ? (await edges()).right : (await edges()).left) - (from.x + travel)) <= 6, `${what} kept`);
      await ed.blur();
      await ed.chord('z', Key.CONTROL);
      await until(async () => Math.abs((await edges()).right - (lane.x + dropped.left + dropped.width)) <= 1.5 && Math.abs((await edges()).left - (lane.x + dropped.left)) <= 1.5, `${what} undone`);
    }
  } finally {
    await ed.stop();
  }
});

test('one effect dropped again and again onto a track never lands on itself', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    const lane = await (await ed.lane(0)).getRect();
    const effect = await ed.libraryEffect('Pressure Medium 1');
    // At 1 s, then at 0.5 s (into the first: moved after it), then at 3.5 s (into the second).
    // Each drop moves the cursor to where the sample landed; the third lands past the view.
    let cursor = await ed.cursorTime();
    for (const x of [200, 100, 700]) {
      await ed.drag(effect, { x: lane.x + x, y: lane.y + 30 });
      const before = cursor;
      cursor = await until(async () => {
        const t = await ed.cursorTime();
        return t !== before && t;
      }, `the drop at ${x} px lands somewhere new`);
    }
    const blocks = (await ed.blocks()).sort((a, b) => a.left - b.left);
    assert.equal(blocks.length, 2, JSON.stringify(blocks));
    assert.ok(blocks[1].left >= blocks[0].left + blocks[0].width - 1.5, `apart on the row: ${JSON.stringify(blocks)}`);

    // The saved track holds three samples, each starting where the one before ends.
    const pattern = await ed.saveAs(tempFile('repeated.opn'));
    const samples = pattern.tracks[0].samples;
    assert.equal(samples.length, 3, JSON.stringify(pattern.tracks));
    const starts = samples.map((s) => s.timestamp).sort((a, b) => a - b);
    near(starts[1] - starts[0], samples[0].maxDuration, 0.002, 'the second sample starts where the first ends');
    near(starts[2] - starts[1], samples[0].maxDuration, 0.002, 'the third sample starts where the second ends');
    near(cursor, starts[2], 0.011, 'the cursor at the third sample');
  } finally {
    await ed.stop();
  }
});

test('the volume envelope: a point added on the line, dragged down, deleted', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    const effect = await ed.libraryEffect('Heartbeat 2');
    await ed.doubleClick(effect);
    const [sample] = await ed.oneBlock('one sample');
    const envelope = await ed.inside(await ed.block(sample.id), 'volume-envelope');
    const box = await envelope.getRect();
    // A double-click on an envelope without points adds one where it is pressed: near the top.
    await ed.doubleClick(envelope, 0, -Math.round(box.height / 2) + 6);
    await until(async () => (await ed.findAll('envelope-point')).length === 1, 'a point on the envelope');
    const grip = await ed.inside((await ed.findAll('envelope-point'))[0], 'envelope-grip');
    const before = await grip.getRect();
    // Dragged down to the middle: its volume falls to about half.
    await ed.drag(grip, { x: before.x + before.width / 2, y: box.y + box.height / 2 }, { steps: 8 });
    await until(async () => {
      const r = await (await ed.inside((await ed.findAll('envelope-point'))[0], 'envelope-grip')).getRect();
      return r.y > before.y + box.height / 3;
    }, 'the point moved down');
    const saved = await ed.saveAs(tempFile('envelope.opn'));
    const keys = saved.tracks[0].samples[0].volumeKeyframes;
    assert.ok(keys.some((k) => k.volume > 30 && k.volume < 70), JSON.stringify(keys));
    // Selected after the drag, Delete removes it.
    await ed.keys(Key.DELETE);
    await until(async () => (await ed.findAll('envelope-point')).length === 0, 'the point is deleted');
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await ed.findAll('envelope-point')).length === 1, 'undo brings the point back');
    await ed.chord('y', Key.CONTROL);
    await until(async () => (await ed.findAll('envelope-point')).length === 0, 'redo deletes it again');
    await ed.screenshot('journey-envelope');
  } finally {
    await ed.stop();
  }
});

test('tracks: add, rename, mute, solo, lock, volume and delete; samples copied and pasted', async () => {
  const ed = await openEditor({ size: ROOMY });
  try {
    assert.equal((await ed.headers()).length, 1);
    const second = await ed.addTrack();
    assert.equal((await ed.headers()).length, 2);

    // With the track selected, a double-click in the library puts the effect on it.
    const part = async (id) => ed.inside(await ed.header(second), id);
    await ed.click(await part('track-stripe'));
    await ed.doubleClick(await ed.libraryEffect('Jump 1'));
    const [original] = await ed.oneBlock('one sample');
    assert.equal(original.track, second);

    // Mute and unmute: the stripe greys and lights again.
    const stripeClass = async () => (await part('track-stripe')).getAttribute('class');
    const litClass = await stripeClass();
    await ed.click(await part('track-mute'));
    await until(async () => (await stripeClass()).includes('#4e4e4e'), 'muted: the stripe greys');
    await ed.click(await part('track-mute'));
    await until(async () => (await stripeClass()) === litClass, 'unmuted');

    // Volume typed into the field, taken when the field loses the focus.
    await ed.replaceText(await part('track-volume'), '40');
    await ed.blur();
    await until(async () => (await ed.headers())[1].volume === '40', 'the volume field reads 40');

    await ed.click(await part('track-solo'));
    await until(async () => !(await (await part('track-solo')).getAttribute('class')).includes('bg-light-dark'), 'solo lights');

    // The sample copied and pasted at the cursor, on its own track.
    await ed.click(await ed.inside(await ed.block(original.id), 'sample-label'));
    await ed.chord('c', Key.CONTROL);
    await ed.setCursor(1);
    await ed.chord('v', Key.CONTROL);
    const pasted = await until(async () => {
      const b = await ed.blocks();
      return b.length === 2 && b.find((x) => x.id !== original.id);
    }, 'the pasted copy');
    assert.equal(pasted.track, second);
    near(pasted.left, 200, 1.5, 'pasted at the cursor');

    // Rename: a double-click opens the name for editing, the text typed becomes the name. The
    // name reaches the document after a pause in typing, or at once when the document is read:
    // Ctrl+S with the focus still in the name saves the name typed so far.
    const name = await part('track-name');
    await ed.doubleClick(name);
    await ed.replaceText(name, 'Drums');
    const early = tempFile('renamed.opn');
    ed.app.answer(`save:${early}`);
    await ed.chord('s', Key.CONTROL);
    await until(async () => (await ed.text('file-title')).includes('renamed.opn'), 'the title names renamed.opn');
    assert.equal(readPattern(early).tracks[0].name, 'Drums');
    await ed.blur();
    assert.equal((await ed.headers())[1].name, 'Drums');
    // Locked, the track takes no paste.
    await ed.click(await part('track-lock'));
    await until(async () => (await ed.findAll('lock-closed')).length === 1, 'the track is locked');
    await ed.setCursor(3);
    await ed.chord('v', Key.CONTROL);
    await ed.blur();
    assert.equal((await ed.blocks()).length, 2);

    // The save leaves out the first track, which holds no sample.
    const file = tempFile('tracks.opn');
    const saved = await ed.saveAs(file);
    assert.equal(saved.tracks[0].name, 'Drums');
    assert.equal(saved.tracks.length, 1);
    assert.equal(saved.tracks[0].volume, 40);
    const times = saved.tracks[0].samples.map((s) => s.timestamp).sort();
    assert.equal(times[0], 0);
    near(times[1], 1, 0.011, 'saved time of the pasted copy');
    assert.deepEqual(saved.gui.tracks.map((t) => [t.solo, t.lock, t.muted]), [[true, true, false]]);

    // Deleted through its menu; Ctrl+Z brings it back with its name.
    await ed.contextMenu(await part('track-stripe'), 'Delete Track');
    await until(async () => (await ed.headers()).length === 1, 'the track is deleted');
    await ed.chord('z', Key.CONTROL);
    await until(async () => (await ed.headers()).length === 2, 'undo brings it back');
    assert.equal((await ed.headers())[1].name, 'Drums');

    // Delete removes a selected track as the track menu does, and refuses what the menu refuses.
    await ed.click(await ed.inside(await ed.header(0), 'track-stripe'));
    await ed.keys(Key.DELETE);
    await until(async () => (await ed.headers()).length === 1, 'Delete removes the selected track');
    const last = await ed.inside(await ed.header(second), 'track-stripe');
    await ed.rightClick(last);
    const entry = await until(async () => (await ed.driver.findElements(byText('Delete Track', 'context-menu')))[0], 'the track menu');
    const offered = (await entry.getAttribute('aria-disabled')) !== 'true';
    await ed.blur();
    await ed.click(last);
    await ed.keys(Key.DELETE);
    await ed.driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
    );
    assert.equal((await ed.headers()).length, offered ? 0 : 1, `Delete does what the menu ${offered ? 'offers' : 'refuses'}`);
    await ed.screenshot('journey-tracks');
  } finally {
    await ed.stop();
  }
});
