// The designer plays a pattern on the simulated vest and keeps it in a file, in the real
// program: the device panel connects and disconnects, Space plays from the cursor and stops,
// the vest's frame log shows the play messages of the samples placed; File > Save as, New
// and Open bring back what was saved, byte for byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { x11Title } from '../lib/app.js';
import { openEditor, until, vestFrames, Key, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

const CONNECTED = 'ORVANTIS - CONNECTED';
const NOT_CONNECTED = 'NO DEVICE CONNECTED';
const DISCONNECTION_WARNING = 'Disconnection occured. Check if everything is correctly plug';
// Signal indices of the library effects placed below.
const HEARTBEAT_2 = 13;
const JUMP_1 = 14;

async function placeTwoSamples(ed) {
  const track = await ed.addTrack();
  const lane = await (await ed.lane(0)).getRect();
  await ed.drag(await ed.libraryEffect('Jump 1'), { x: lane.x + 20, y: lane.y + 30 });
  const second = await (await ed.lane(track)).getRect();
  await ed.drag(await ed.libraryEffect('Heartbeat 2'), { x: second.x + 100, y: second.y + 30 });
  return until(async () => {
    const b = await ed.blocks();
    return b.length === 2 && b;
  }, 'two samples placed');
}

async function statusText(ed) {
  return (await ed.text('status-text')).trim();
}

/** Opens the device panel and presses the vest's row, then waits for `expected`. */
async function pressVestRow(ed, expected) {
  if ((await ed.findAll('device-panel')).length === 0) await ed.click(await ed.find('status-button'));
  const row = await until(async () => (await ed.findAll('device-row'))[0], 'the vest is listed');
  await ed.click(row);
  await until(async () => (await statusText(ed)) === expected, `the status reads ${expected}`);
}

test('the device panel connects the vest; Space plays from the cursor and stops; the vest receives the samples', async () => {
  const log = path.join(runFolder('qs-journey-'), 'frames.jsonl');
  const ed = await openEditor({ size: ROOMY, env: { ORV_SIM_DEVICES: '1001', ORV_SIM_LOG: log } });
  try {
    // The editor connects a plugged-in vest by itself; pressed in the panel, the vest's row
    // disconnects it and connects it again.
    await until(async () => (await statusText(ed)) === CONNECTED, 'the vest connects by itself');
    await ed.click(await ed.find('status-button'));
    const row = await until(async () => (await ed.findAll('device-row'))[0], 'the vest is listed');
    assert.match(await row.getText(), /1001/);
    await pressVestRow(ed, NOT_CONNECTED);
    await pressVestRow(ed, CONNECTED);
    await ed.click(await ed.find('device-panel-close'));
    await until(async () => (await ed.findAll('device-panel')).length === 0, 'the panel closes');

    await placeTwoSamples(ed);
    await ed.setCursor(0.25);
    const framesBefore = vestFrames(log).length;
    await ed.keys(Key.SPACE);
    // The playhead takes no pointer: its place is read from the page (the canvas it is painted
    // on covers the lanes; its data-x is the bar's left edge in them).
    const playheadX = () =>
      ed.driver.executeScript(`const el = document.querySelector('[data-testid="playhead"]');
        return el ? el.getBoundingClientRect().left + Number(el.dataset.x) : null;`);
    // Its first place comes with the first play position: from the cursor (a quarter second,
    // 50 px into the lanes), not from the start.
    const lanesX = (await (await ed.find('lanes')).getRect()).x;
    const firstX = await until(async () => {
      const x = await playheadX();
      return x !== null && x >= lanesX && x;
    }, 'the playhead shows a play position');
    assert.ok(firstX >= lanesX + 50 - 2, `the playhead first shows at ${firstX - lanesX} px`);
    await until(async () => (await playheadX()) > firstX + 20, 'the playhead moves');
    await until(
      () => {
        const signals = vestFrames(log).slice(framesBefore).filter((f) => f.code === 0x01).map((f) => parseInt(f.frame.slice(6, 8), 16));
        return signals.includes(HEARTBEAT_2) && signals.includes(JUMP_1);
      },
      'the vest received the play messages of both samples',
    );
    await ed.keys(Key.SPACE);
    await until(async () => (await ed.findAll('playhead')).length === 0, 'Space stops playback');
    assert.ok(Math.abs((await ed.cursorTime()) - 0.25) <= 0.011, 'the cursor stays where playing started');
    await ed.screenshot('journey-play');

    await pressVestRow(ed, NOT_CONNECTED);
    await ed.click(await ed.find('device-panel-close'));
  } finally {
    await ed.stop();
  }
});

test('disconnecting on purpose shows no warning about an unplugged vest', async () => {
  const ed = await openEditor({ size: ROOMY, env: { ORV_SIM_DEVICES: '1001' } });
  try {
    await until(async () => (await statusText(ed)) === CONNECTED, 'the vest connects by itself');
    await pressVestRow(ed, NOT_CONNECTED);
    // Toasts show for a few seconds: one shown now would be there.
    const toasts = await ed.driver.executeScript(
      'return [...document.querySelectorAll(\'[data-testid="toast-message"]\')].map((t) => t.textContent.trim())',
    );
    assert.ok(!toasts.includes(DISCONNECTION_WARNING), JSON.stringify(toasts));
    await ed.screenshot('journey-disconnect');
  } finally {
    await ed.stop();
  }
});

test('File > Save as names the window; New empties it; Open brings back tracks, samples, keys and envelope', async () => {
  const dir = runFolder('qs-journey-');
  const file = path.join(dir, 'journey.opn');
  const ed = await openEditor({ size: ROOMY });
  try {
    const [first] = await placeTwoSamples(ed);
    // A key at 0.5 s on the first sample and a point on its envelope.
    await ed.setCursor(0.2);
    await ed.click(await ed.inside(await ed.block(first.id), 'sample-label'));
    await ed.keys('k');
    await ed.doubleClick(await ed.inside(await ed.block(first.id), 'volume-envelope'));
    await until(async () => (await ed.findAll('envelope-point')).length === 1, 'a point on the envelope');
    // A renamed track.
    const name = await ed.inside(await ed.header((await ed.headers())[1].track), 'track-name');
    await ed.doubleClick(name);
    await ed.replaceText(name, 'Pulse');
    await ed.blur();
    await until(async () => (await ed.headers())[1].name === 'Pulse', 'renamed');

    const diamonds = (await ed.findAll('key-diamond')).length;
    // The name reaches the document a moment after the last key: saved until it is there.
    const saved = await until(async () => {
      const p = await ed.saveAs(file);
      return p.tracks.some((t) => t.name === 'Pulse') && p;
    }, 'the saved file names the track Pulse');
    const bytes = readFileSync(file);
    assert.equal(await ed.text('file-title').then((t) => t.includes('journey.opn')), true);
    const keysSaved = saved.tracks.flatMap((t) => t.samples.map((s) => s.spatKeyframes.length));
    assert.ok(keysSaved.includes(2), JSON.stringify(keysSaved));

    // New: an empty document, no samples, default names.
    await ed.menu('file', 'New File');
    await until(async () => (await ed.blocks()).length === 0, 'File > New empties the timeline');

    // Open: the saved file comes back as it was saved.
    ed.app.answer(`open:${file}`);
    await ed.menu('file', 'Open File');
    await until(async () => (await ed.blocks()).length === 2, 'the two samples are back');
    await until(async () => (await ed.headers())[1]?.name === 'Pulse', 'the track name is back');
    await until(async () => (await ed.text('file-title')).includes('journey.opn'), 'the title names the file');
    const reopened = (await ed.blocks()).find((b) => b.track === 0);
    await ed.click(await ed.inside(await ed.block(reopened.id), 'sample-label'));
    await until(async () => (await ed.findAll('key-diamond')).length === diamonds, 'the keys are back');
    assert.equal((await ed.findAll('envelope-point')).length, 1, 'the envelope point is back');

    // Opening left the file as saving wrote it.
    assert.deepEqual(readFileSync(file), bytes);
    await ed.screenshot('journey-files');
  } finally {
    await ed.stop();
  }
});

// A sample time read from a file reaches the page widened from 32 bits (0.1 becomes
// 0.10000000149); saving must not round it up to the next millisecond (0.101).
test('a file the editor saved, opened and saved again, keeps its bytes', async () => {
  const source = path.resolve('journeys/fixtures/saved-by-the-editor.opn');
  const again = path.join(runFolder('qs-journey-'), 'again.opn');
  const ed = await openEditor({ size: ROOMY });
  try {
    ed.app.answer(`open:${source}`);
    await ed.menu('file', 'Open File');
    await until(async () => (await ed.blocks()).length === 2, 'the two samples are shown');
    await ed.saveAs(again);
    assert.equal(readFileSync(again, 'utf8'), readFileSync(source, 'utf8'));
  } finally {
    await ed.stop();
  }
});

// The window's own title (the task bar's, the window switcher's) names the file the page
// names, through the undo and redo of an open and of a new file.
test('the window title follows the current file through undo and redo of Open and New File', async () => {
  const source = path.resolve('journeys/fixtures/saved-by-the-editor.opn');
  const named = 'saved-by-the-editor.opn';
  const ed = await openEditor({ size: ROOMY });
  const shows = async (page, windowTitle, what) => {
    await until(async () => (await ed.text('file-title')) === page, `${what}: the title bar shows ${page}`);
    await until(async () => x11Title() === windowTitle, `${what}: the window title is ${windowTitle} (is ${x11Title()})`);
  };
  try {
    // A change first, so that the open's undo gives back an unsaved document.
    await ed.addTrack();
    await shows('Untitled.opn*', 'Studio - Untitled.opn*', 'an edit');
    await ed.blur();
    ed.app.answer(`open:${source}`);
    await ed.chord('o', Key.CONTROL);
    await shows(named, `Studio - ${named}`, 'Ctrl+O');
    await ed.chord('z', Key.CONTROL);
    await shows('Untitled.opn*', 'Studio - Untitled.opn*', 'the open undone');
    await ed.chord('y', Key.CONTROL);
    await shows(named, `Studio - ${named}`, 'the open redone');
    // The document is saved: New File asks nothing, and leaves the flag as it is.
    await ed.chord('n', Key.CONTROL);
    await shows('Untitled.opn', 'Studio - Untitled.opn', 'Ctrl+N');
    await ed.chord('z', Key.CONTROL);
    await shows(named, `Studio - ${named}`, 'the new file undone');
    await ed.chord('y', Key.CONTROL);
    await shows('Untitled.opn', 'Studio - Untitled.opn', 'the new file redone');
    assert.deepEqual(ed.app.asked().map((d) => d.dialog), ['open']);
  } finally {
    await ed.stop();
  }
});
