import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/bridge';
import { addSample } from '$lib/document/actions';
import { catalogue, requestCatalogue } from '$lib/library/catalogue';
import { basePalette } from '$lib/model/palette';
import { createPatternFlows } from '$lib/pattern/flows';
import type { Pattern } from '$lib/model/record';
import { createToasts } from '$lib/notices/toasts';
import { BUSY_AFTER_MS, createBusy } from '$lib/notices/busy';
import { LONG_OPEN_BYTES, LONG_OPEN_SAMPLES } from '$lib/pattern/flows';
import { installFakeBridge, Refusal, type FakeBridge } from '../fake-bridge';
import { key, row, sample } from '../model/fixtures';
import { harness } from '../document/harness';

function setup(painted: () => Promise<void> = async () => {}) {
  const h = harness();
  const toasts = createToasts(() => `t${Math.random()}`);
  const busy = createBusy();
  const flows = createPatternFlows({
    tracks: h.doc.tracks, samples: h.doc.samples, editing: h.editing, dispatch: h.run, toasts, palette: basePalette, busy, painted,
  });
  const warnings = () => get(toasts).map((t) => t.message);
  return { h, flows, warnings, busy };
}

const infos = { 'plugin:library|get_sample_infos': (a: Record<string, unknown>) => ({ signalIndex: a.signalIndex, name: `S${a.signalIndex}`, duration: 2 }) };

const loaded: Pattern = {
  duration: 1,
  tracks: [{ name: 'Kick', volume: 90, samples: [{
    timestamp: 0.5, signalIndex: 12, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0, maxDuration: 2, repeatSpat: false,
    startCrop: 0, stopCrop: 0, spatKeyframes: [{ timestamp: 0, weights: Array(20).fill(100) }], volumeKeyframes: [],
  }] }],
  gui: { tracks: [{ muted: false, solo: false, lock: false, id: 3, color: null }] },
};
const file = { fileName: 'song.opn', parent: '/home/me' };

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge(infos);
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe('savePattern', () => {
  it('sends the pattern for saving and keeps the answered file, marking the document saved', async () => {
    const { h, flows, warnings } = setup();
    h.run(addSample(0, sample({ id: 'a', keys: [key(0, 49.6)] })));
    bridge.handle('plugin:file|save_file', () => file);
    await flows.savePattern(h.rows(), h.samples(), { fileName: '' });
    const args = bridge.calls.at(-1)!.args as { pattern: Pattern; file: unknown; forceAsk: boolean };
    expect(args.file).toEqual({ fileName: '' });
    expect(args.forceAsk).toBe(false);
    expect(args.pattern.name).toBe('');
    expect(args.pattern.tracks[0].samples[0].spatKeyframes[0].weights[0]).toBe(50);
    expect(get(h.editing.currentFile)).toEqual(file);
    expect(h.flag()).toBe(false);
    expect(h.sent.at(-1)).toEqual({ event: 'unsaved', payload: false });
    expect(warnings()).toEqual([]);
  });

  it('leaves the document unsaved when it changed while the dialog was open', async () => {
    const { h, flows } = setup();
    h.run(addSample(0, sample({ id: 'a' })));
    bridge.handle('plugin:file|save_file', () => {
      h.run(h.doc.tracks.actions.renameTrack(0, 'Edited meanwhile'));
      return file;
    });
    await flows.savePattern(h.rows(), h.samples(), { fileName: '' }, true);
    expect(get(h.editing.currentFile)).toEqual(file);
    expect(h.flag()).toBe(true);
    expect(h.sent.at(-1)).toEqual({ event: 'unsaved', payload: true });
  });

  it.each([
    ['NoFile', 'File not saved. Please select a file'],
    ['AccessDenied', 'File not saved. Access denied'],
    [{ InvalidData: 'disk full' }, 'File not saved. Data are invalid'],
    ['command save_file not found', '"command save_file not found"'],
  ])('reports %j as a warning and keeps the file and the flag', async (error, text) => {
    const { h, flows, warnings } = setup();
    h.run(h.doc.tracks.actions.renameTrack(0, 'x'));
    bridge.handle('plugin:file|save_file', () => { throw new Refusal(error); });
    await flows.savePattern(h.rows(), h.samples(), { fileName: 'old.opn' });
    expect(warnings()).toEqual([text]);
    expect(get(h.editing.currentFile)).toEqual({ fileName: '' });
    expect(h.flag()).toBe(true);
  });

  it('warns about muted and solo tracks, but not for one solo track and the placeholder', async () => {
    bridge.handle('plugin:file|save_file', () => file);
    const cases: [ReturnType<typeof row>[], boolean][] = [
      [[row(0, { solo: true }), row(1, { shallow: true })], false],
      [[row(0, { solo: true }), row(1), row(2, { shallow: true })], true],
      [[row(0, { muted: true }), row(1, { shallow: true })], true],
    ];
    for (const [rows, warned] of cases) {
      const { flows, warnings } = setup();
      await flows.savePattern(rows, [], { fileName: 'a.opn' });
      expect(warnings().includes('Muted tracks will still be played if used this pattern directly with the SDK')).toBe(warned);
    }
  });

  it('sends nothing that the back end would refuse, and says so', async () => {
    const { flows, warnings } = setup();
    bridge.handle('plugin:file|save_file', () => file);
    await flows.savePattern([row(300), row(301, { shallow: true })], [], { fileName: 'a.opn' });
    expect(bridge.calls.some((c) => c.name === 'plugin:file|save_file')).toBe(false);
    expect(warnings()).toEqual(['File not saved. Data are invalid']);
  });
});

describe('openPattern', () => {
  it('shows the busy sign over the old pattern once an open has lasted a moment, until the new one is painted', async () => {
    let answer!: (v: unknown) => void;
    let paint!: () => void;
    const { h, flows, busy } = setup(() => new Promise<void>((r) => (paint = r)));
    h.run(h.doc.tracks.actions.renameTrack(0, 'Mine'));
    bridge.handle('plugin:file|load_file', () => new Promise((r) => (answer = r)));
    const opening = flows.openPattern();
    // The dialog is open: no sign, however long the user takes.
    await vi.advanceTimersByTimeAsync(5000);
    expect(get(busy)).toBe(false);
    bridge.fire('opening_file', null);
    await vi.advanceTimersByTimeAsync(BUSY_AFTER_MS - 1);
    expect(get(busy)).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(get(busy)).toBe(true);
    expect(h.rows()[0].name).toBe('Mine');
    answer({ file, pattern: loaded });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.rows()[0].name).toBe('Kick');
    expect(get(busy)).toBe(true);
    paint();
    await opening;
    expect(get(busy)).toBe(false);
    expect(bridge.listenerCount('opening_file')).toBe(0);
  });

  it('shows the sign of a large open before its stores, and has it painted over the old pattern first', async () => {
    const large: Pattern = { ...loaded, tracks: [{ ...loaded.tracks[0], samples: Array(LONG_OPEN_SAMPLES).fill(loaded.tracks[0].samples[0]) }] };
    for (const [what, pattern, early] of [['large', large, true], ['small', loaded, false]] as const) {
      const paints: [boolean, string][] = [];
      const { h, flows, busy } = setup(async () => void paints.push([get(busy), h.rows()[0].name]));
      h.run(h.doc.tracks.actions.renameTrack(0, 'Mine'));
      bridge.handle('plugin:file|load_file', () => {
        bridge.fire('opening_file', null);
        return { file, pattern };
      });
      await flows.openPattern();
      // Answered at once: only the large open shows its sign, painted before the new rows come.
      expect(paints, what).toEqual(early ? [[true, 'Mine'], [true, 'Kick']] : [[false, 'Kick']]);
      expect(get(busy), what).toBe(false);
    }
  });

  it('changes the stores of a large open after the frame that ends the wait for its sign, not inside it', async () => {
    // A frame's callbacks, and the promise work they lead to, run inside the web view's
    // rendering of that frame: stores changed there are painted before the canvases are.
    const large: Pattern = { ...loaded, tracks: [{ ...loaded.tracks[0], samples: Array(LONG_OPEN_SAMPLES).fill(loaded.tracks[0].samples[0]) }] };
    let queued: FrameRequestCallback[] = [];
    let inFrame = false;
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => queued.push(f));
    const frame = async () => {
      const run = queued;
      queued = [];
      inFrame = true;
      for (const f of run) f(0);
      for (let i = 0; i < 50; i++) await Promise.resolve();
      inFrame = false;
    };
    // Answered at once (the sign shows with the answer), or a large file's sign begun at its choice and answered before its paint.
    const cases: [string, number][] = [['answered at once', 0], ['told large', LONG_OPEN_BYTES]];
    try {
      for (const [what, bytes] of cases) {
        const h = harness();
        const changes: boolean[] = [];
        const flows = createPatternFlows({
          tracks: h.doc.tracks, samples: h.doc.samples, editing: h.editing, toasts: createToasts(() => 't'), palette: basePalette, busy: createBusy(),
          dispatch: (a) => {
            changes.push(inFrame);
            h.run(a);
          },
        });
        let answer!: (v: unknown) => void;
        bridge.handle('plugin:file|load_file', () => new Promise((r) => (answer = r)));
        let done = false;
        void flows.openPattern().then(() => (done = true));
        await vi.advanceTimersByTimeAsync(0);
        bridge.fire('opening_file', { bytes });
        await vi.advanceTimersByTimeAsync(0);
        answer({ file, pattern: large });
        for (let i = 0; i < 10 && !done; i++) {
          await frame();
          await vi.advanceTimersByTimeAsync(0);
        }
        expect(done, what).toBe(true);
        expect(changes, what).toEqual([false]);
        expect(h.rows()[0].name, what).toBe('Kick');
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('shows the sign at the choice of a file told to be large, painted once while the back end answers', async () => {
    const cases: [number, [boolean, string][]][] = [
      [LONG_OPEN_BYTES, [[true, 'Mine'], [true, 'Kick']]],
      [LONG_OPEN_BYTES - 1, [[false, 'Kick']]],
      [0, [[false, 'Kick']]],
    ];
    for (const [bytes, expected] of cases) {
      let answer!: (v: unknown) => void;
      const paints: [boolean, string][] = [];
      const { h, flows, busy } = setup(async () => void paints.push([get(busy), h.rows()[0].name]));
      h.run(h.doc.tracks.actions.renameTrack(0, 'Mine'));
      bridge.handle('plugin:file|load_file', () => new Promise((r) => (answer = r)));
      const opening = flows.openPattern();
      await vi.advanceTimersByTimeAsync(0);
      bridge.fire('opening_file', { bytes });
      await vi.advanceTimersByTimeAsync(0);
      // Before any answer: the large file's sign shows and is painted over the old pattern.
      expect(get(busy), `${bytes}`).toBe(bytes >= LONG_OPEN_BYTES);
      expect(paints.length, `${bytes}`).toBe(bytes >= LONG_OPEN_BYTES ? 1 : 0);
      // A small pattern in a large file still keeps its sign until it is painted.
      answer({ file, pattern: loaded });
      await opening;
      expect(paints, `${bytes}`).toEqual(expected);
      expect(get(busy), `${bytes}`).toBe(false);
    }
  });

  it('shows no busy sign for a quick open, a failed one or a cancelled dialog', async () => {
    const cases: [string, () => unknown][] = [
      ['quick', () => ({ file, pattern: loaded })],
      ['refused', () => { throw new Refusal('AccessDenied'); }],
      ['cancelled', () => { throw new Refusal('NoFile'); }],
    ];
    for (const [what, handler] of cases) {
      const { flows, busy } = setup();
      const seen: boolean[] = [];
      const stop = busy.subscribe((b) => seen.push(b));
      bridge.handle('plugin:file|load_file', () => {
        bridge.fire('opening_file', null);
        return handler();
      });
      await flows.openPattern();
      await vi.advanceTimersByTimeAsync(10 * BUSY_AFTER_MS);
      stop();
      expect(seen, what).toEqual([false]);
    }
  });

  it('replaces the document and the current file; undo brings both back', async () => {
    const { h, flows } = setup();
    h.editing.currentFile.set({ fileName: 'before.opn', parent: '/x' });
    h.run(h.doc.tracks.actions.renameTrack(0, 'Mine'));
    bridge.handle('plugin:file|load_file', () => ({ file, pattern: loaded }));
    await flows.openPattern();
    expect(h.rows().map((r) => [r.id, r.name])).toEqual([[3, 'Kick'], [4, 'Haptic 5']]);
    expect(h.samples().map((s) => [s.name, s.duration, s.origin, s.track])).toEqual([['S12', 2, 0.5, 3]]);
    expect(get(h.editing.currentFile)).toEqual(file);
    expect(h.flag()).toBe(false);
    h.undo();
    expect(h.rows()[0].name).toBe('Mine');
    expect(get(h.editing.currentFile)).toEqual({ fileName: 'before.opn', parent: '/x' });
    expect(h.flag()).toBe(true);
    h.redo();
    expect(get(h.editing.currentFile)).toEqual(file);
  });

  it('gives a redo the file the document had when it was undone: saved under another name, it stays that file', async () => {
    const { h, flows } = setup();
    const other = { fileName: 'copy.opn', parent: '/home/me' };
    // The name the back end was last told, which its window title shows.
    const told = () => h.sent.filter((e) => e.event === 'current_file').at(-1)?.payload;
    const holds = (f: { fileName: string }) => {
      expect(get(h.editing.currentFile)).toEqual(f);
      expect(told()).toBe(f.fileName);
    };
    bridge.handle('plugin:file|load_file', () => ({ file, pattern: loaded }));
    bridge.handle('plugin:file|save_file', () => other);
    await flows.openPattern();
    holds(file);
    await flows.savePattern(h.rows(), h.samples(), file, true);
    holds(other);
    h.undo();
    holds({ fileName: '' });
    h.redo();
    // A save now goes to the copy, not to the file first opened.
    holds(other);
    h.undo();
    h.redo();
    holds(other);
    await flows.newFile();
    holds({ fileName: '' });
    h.undo();
    holds(other);
    h.redo();
    holds({ fileName: '' });
  });

  it.each([
    ['NoFile', []],
    ['AccessDenied', ['Cannot open the file']],
    [{ InvalidData: 'Index unknown 204' }, ['Index unknown 204']],
  ])('shows %j as its text and changes nothing', async (error, shown) => {
    const { h, flows, warnings } = setup();
    bridge.handle('plugin:file|load_file', () => { throw new Refusal(error); });
    await flows.openPattern();
    expect(warnings()).toEqual(shown);
    expect(h.rows().map((r) => r.name)).toEqual(['Haptic 1', 'Haptic 2']);
  });

  it('shows a failing library request as JSON', async () => {
    const { h, flows, warnings } = setup();
    bridge.handle('plugin:file|load_file', () => ({ file, pattern: loaded }));
    bridge.handle('plugin:library|get_sample_infos', (a) => { throw new Refusal({ NotAvailable: a.signalIndex }); });
    await flows.openPattern();
    expect(warnings()).toEqual(['{"NotAvailable":12}']);
    expect(get(h.editing.currentFile)).toEqual({ fileName: '' });
  });

  it('asks the library once per distinct signal', async () => {
    const { flows } = setup();
    const two = { ...loaded, tracks: [loaded.tracks[0], loaded.tracks[0]] };
    const found = await flows.fetchSampleInfos(two);
    expect([...found.keys()]).toEqual([12]);
    expect(bridge.calls.filter((c) => c.name === 'plugin:library|get_sample_infos')).toHaveLength(1);
  });

  it('takes names and durations from the catalogue the library holds, asking only for signals it lacks', async () => {
    const { h, flows } = setup();
    catalogue.set([{ name: 'Air', effects: [{ name: 'Wind 2', duration: 1.5, signalIndex: 12 }] }]);
    try {
      const both = { ...loaded, tracks: [loaded.tracks[0], { ...loaded.tracks[0], samples: [{ ...loaded.tracks[0].samples[0], signalIndex: 40 }] }] };
      bridge.handle('plugin:file|load_file', () => ({ file, pattern: both }));
      await flows.openPattern();
      expect(h.samples().map((s) => [s.signalIndex, s.name, s.duration])).toEqual([[12, 'Wind 2', 1.5], [40, 'S40', 2]]);
      expect(bridge.calls.filter((c) => c.name === 'plugin:library|get_sample_infos').map((c) => c.args)).toEqual([{ signalIndex: 40 }]);
    } finally {
      catalogue.set([]);
    }
  });

  it.each([
    ['shares the library browser\'s request on its way', true],
    ['asks for the catalogue itself when it has not arrived', false],
  ])('opens the launch pattern with the catalogue\'s names: %s', async (_, browserAsks) => {
    const { h, flows } = setup();
    const air = [{ name: 'Air', effects: [{ name: 'Wind 2', duration: 1.5, signalIndex: 12 }] }];
    bridge.handle('plugin:library|get_categories', () => air);
    bridge.handle('get_pattern', () => [loaded, file]);
    try {
      const browser = browserAsks ? requestCatalogue() : undefined;
      await flows.openLaunchPattern();
      await browser;
      expect(h.samples().map((s) => [s.signalIndex, s.name, s.duration])).toEqual([[12, 'Wind 2', 1.5]]);
      expect(bridge.calls.filter((c) => c.name === 'plugin:library|get_categories')).toHaveLength(1);
      expect(bridge.calls.some((c) => c.name === 'plugin:library|get_sample_infos')).toBe(false);
    } finally {
      catalogue.set([]);
    }
  });
});

describe('newFile and the launch pattern', () => {
  it('asks before discarding changes and keeps the document on a no', async () => {
    const { h, flows } = setup();
    h.run(h.doc.tracks.actions.renameTrack(0, 'Mine'));
    bridge.handle('ask_continue', () => false);
    await flows.newFile();
    expect(h.rows()[0].name).toBe('Mine');
    bridge.handle('ask_continue', () => true);
    await flows.newFile();
    expect(h.rows()[0].name).toBe('Haptic 1');
    expect(h.flag()).toBe(true);
  });

  it('empties the document without asking when it is saved; undo restores the file', async () => {
    const { h, flows } = setup();
    h.editing.currentFile.set(file);
    await flows.newFile();
    expect(bridge.calls.some((c) => c.name === 'ask_continue')).toBe(false);
    expect(get(h.editing.currentFile)).toEqual({ fileName: '' });
    h.undo();
    expect(get(h.editing.currentFile)).toEqual(file);
  });

  it('loads the launch pattern with its file; undoing it leaves no file to overwrite', async () => {
    const { h, flows } = setup();
    bridge.handle('get_pattern', () => [loaded, file]);
    await flows.openLaunchPattern();
    expect(get(h.editing.currentFile)).toEqual(file);
    expect(h.rows()[0].name).toBe('Kick');
    h.undo();
    expect(get(h.editing.currentFile)).toEqual({ fileName: '' });
    bridge.handle('get_pattern', () => null);
    await flows.openLaunchPattern();
    expect(h.rows()[0].name).toBe('Haptic 1');
  });
});
