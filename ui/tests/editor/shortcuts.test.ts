import { get, readable, writable } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { handleShortcut, type ShortcutDeps } from '$lib/editor/shortcuts';
import { addSample } from '$lib/document/actions';
import { ClipboardType, SelectionType } from '$lib/model/enums';
import type { ClipboardContent, Selection, TimelineSample } from '$lib/model/types';
import { harness } from '../document/harness';
import { key, point, row, sample } from '../model/fixtures';

function setup() {
  const h = harness();
  const clipboard = writable<ClipboardContent | undefined>(undefined);
  const textFocus = writable(false);
  const playing = writable(false);
  const viewStart = writable(3);
  const patternEnd = writable(0);
  const secondsPerUnit = writable(1);
  const canUndo = writable(false);
  const canRedo = writable(false);
  h.tracker.canUndo.subscribe((v) => canUndo.set(v));
  h.tracker.canRedo.subscribe((v) => canRedo.set(v));
  let n = 0;
  const deps: ShortcutDeps = {
    tracks: h.doc.tracks,
    samples: h.doc.samples,
    currentSelection: h.editing.currentSelection,
    cursor: h.editing.cursor,
    clipboard,
    currentFile: readable({ fileName: 'a.opn', parent: '/d' }),
    viewStart,
    patternEnd,
    secondsPerUnit,
    textFocus,
    playing,
    canUndo,
    canRedo,
    dispatch: vi.fn(h.run),
    undo: vi.fn(h.undo),
    redo: vi.fn(h.redo),
    savePattern: vi.fn(async () => {}),
    openPattern: vi.fn(async () => {}),
    newFile: vi.fn(async () => {}),
    togglePlay: vi.fn(async () => {}),
    newId: () => `new${++n}`,
    sendPendingEdits: vi.fn(),
  };
  const press = (k: string, mods: { ctrl?: boolean; meta?: boolean } = {}) => {
    const event = { key: k, ctrlKey: mods.ctrl ?? false, metaKey: mods.meta ?? false, preventDefault: vi.fn() };
    handleShortcut(deps, event);
    return event;
  };
  const select = (selection: Selection | undefined) => h.editing.currentSelection.set(selection);
  const commands = () => (deps.dispatch as ReturnType<typeof vi.fn>).mock.calls.map(([a]) => a.command);
  const put = (...list: TimelineSample[]) => h.seedSamples(list);
  return { h, deps, press, select, commands, put, clipboard, textFocus, playing, viewStart, patternEnd, secondsPerUnit };
}

describe('undo, redo, files', () => {
  it('undoes with Ctrl+Z and redoes with Ctrl+Y only when possible and never with Meta', () => {
    const t = setup();
    t.press('z', { ctrl: true });
    expect(t.deps.undo).not.toHaveBeenCalled();
    t.h.run(t.h.doc.tracks.actions.addTrack());
    t.press('Z', { meta: true });
    t.press('z', { ctrl: true, meta: true });
    expect(t.deps.undo).not.toHaveBeenCalled();
    t.press('Z', { ctrl: true });
    expect(t.h.rows()).toHaveLength(2);
    t.press('y', { meta: true });
    expect(t.deps.redo).not.toHaveBeenCalled();
    t.press('y', { ctrl: true });
    expect(t.h.rows()).toHaveLength(3);
    t.press('y', { ctrl: true });
    expect(t.deps.redo).toHaveBeenCalledTimes(1);
  });

  it('saves, opens and starts a new file with Ctrl or Meta', () => {
    const t = setup();
    t.press('s', { ctrl: true });
    t.press('S', { meta: true });
    t.press('o', { meta: true });
    t.press('n', { ctrl: true });
    expect(t.deps.savePattern).toHaveBeenCalledTimes(2);
    expect(t.deps.savePattern).toHaveBeenCalledWith(t.h.rows(), t.h.samples(), { fileName: 'a.opn', parent: '/d' });
    expect(t.deps.openPattern).toHaveBeenCalledTimes(1);
    expect(t.deps.newFile).toHaveBeenCalledTimes(1);
  });

  it('saves what a field still holds back: the pending edits are sent before the document is read', () => {
    const t = setup();
    t.textFocus.set(true);
    t.deps.sendPendingEdits = vi.fn(() => t.h.run(t.h.doc.tracks.actions.renameTrack(0, 'Kick')));
    t.press('s', { ctrl: true });
    const [[rows]] = (t.deps.savePattern as ReturnType<typeof vi.fn>).mock.calls;
    expect(rows[0]).toMatchObject({ id: 0, name: 'Kick' });
    t.press('z', { ctrl: true });
    expect(t.deps.sendPendingEdits).toHaveBeenCalledTimes(1);
  });

  it('does nothing for other keys with Ctrl', () => {
    const t = setup();
    const s = sample({ id: 'a', duration: 4 });
    t.put(s);
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.h.editing.cursor.set(1);
    t.press('k', { ctrl: true });
    t.press('Delete', { ctrl: true });
    expect(t.commands()).toEqual([]);
  });

  it('while a text field has the focus leaves Ctrl+Z, Y, C and V to the field and still saves, opens, starts anew and loops', () => {
    const t = setup();
    const s = sample({ id: 'a', duration: 4 });
    t.put(s);
    t.h.run(t.h.doc.tracks.actions.addTrack());
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.clipboard.set({ type: ClipboardType.Sample, value: [s] });
    t.textFocus.set(true);
    for (const k of ['z', 'y', 'c', 'v']) t.press(k, { ctrl: true });
    expect(t.deps.undo).not.toHaveBeenCalled();
    expect(t.commands()).toEqual([]);
    expect(get(t.clipboard)).toEqual({ type: ClipboardType.Sample, value: [s] });
    for (const k of ['s', 'o', 'n']) t.press(k, { ctrl: true });
    t.press('S', { meta: true });
    expect(t.deps.savePattern).toHaveBeenCalledTimes(2);
    expect(t.deps.openPattern).toHaveBeenCalledTimes(1);
    expect(t.deps.newFile).toHaveBeenCalledTimes(1);
    t.press('l', { ctrl: true });
    expect(t.commands()).toEqual(['samples/loopSample']);
  });
});

describe('loop, copy and paste', () => {
  it('loops the one selected sample with Ctrl+L and ends its loop the next time; two samples do nothing', () => {
    const t = setup();
    const [a, b] = [sample({ id: 'a' }), sample({ id: 'b', track: 1 })];
    t.put(a, b);
    t.select({ type: SelectionType.Sample, selection: [a] });
    t.press('l', { ctrl: true });
    expect(t.h.samples()[0].repeatCount).toBe(0);
    t.press('l', { meta: true });
    expect(t.h.samples()[0].repeatCount).toBe(1);
    t.select({ type: SelectionType.Sample, selection: [a, b] });
    t.press('l', { ctrl: true });
    expect(t.commands()).toEqual(['samples/loopSample', 'samples/deleteLoop']);
  });

  it('copies the selected key as it is now, or the selected samples, and nothing for other selections', () => {
    const t = setup();
    const k = key(0, 10, 'k1');
    const s = sample({ id: 'a', keys: [k] });
    t.put({ ...s, keys: [{ ...k, volumes: k.volumes.map((v) => ({ ...v, volume: 60 })) }] });
    t.select({ type: SelectionType.Keyframe, selection: { ...k, sample: 'a' } });
    t.press('c', { ctrl: true });
    const copied = get(t.clipboard);
    expect(copied?.type).toBe(ClipboardType.Key);
    expect((copied?.value as { volume: number }[]).map((v) => v.volume)).toEqual(Array(20).fill(60));
    t.select({ type: SelectionType.Sample, selection: [{ ...s, origin: 9 }] });
    t.press('c', { meta: true });
    expect(get(t.clipboard)).toMatchObject({ type: ClipboardType.Sample, value: [{ id: 'a', origin: 0 }] });
    t.select({ type: SelectionType.Track, selection: row(0) });
    t.press('c', { ctrl: true });
    expect(get(t.clipboard)?.type).toBe(ClipboardType.Sample);
  });

  it('pastes samples at the cursor, keeping their tracks and spacing', () => {
    const t = setup();
    t.h.seedRows([row(0), row(1), row(2, { shallow: true })]);
    const [a, b] = [sample({ id: 'a', origin: 2 }), sample({ id: 'b', origin: 3.5, track: 1 })];
    t.put(a, b);
    t.clipboard.set({ type: ClipboardType.Sample, value: [a, b] });
    t.h.editing.cursor.set(10);
    t.press('v', { ctrl: true });
    const pasted = t.h.samples().slice(2);
    expect(pasted.map((s) => [s.origin, s.track])).toEqual([[10, 0], [11.5, 1]]);
    expect(pasted.map((s) => s.id)).toEqual(['n1', 'n3']);
  });

  it('pastes nothing onto a locked track, onto a missing row or where a copy would touch a sample', () => {
    const t = setup();
    const a = sample({ id: 'a', origin: 0 });
    const cases: [typeof t.h.rows extends () => infer R ? R : never, number][] = [
      [[row(0, { lock: true }), row(1, { shallow: true })], 5],
      [[row(1), row(2, { shallow: true })], 5],
      // The copy would end exactly where the original starts again at 1.
      [[row(0), row(1, { shallow: true })], 0],
      [[row(0), row(1, { shallow: true })], 1],
    ];
    t.put(a);
    t.clipboard.set({ type: ClipboardType.Sample, value: [a] });
    for (const [rows, cursor] of cases) {
      t.h.seedRows(rows);
      t.h.editing.cursor.set(cursor);
      t.press('v', { ctrl: true });
    }
    expect(t.commands()).toEqual([]);
    t.clipboard.set({ type: ClipboardType.Sample, value: [] });
    t.press('v', { ctrl: true });
    expect(t.commands()).toEqual([]);
  });

  it('pastes a copied key on the one selected sample at the cursor, while the cursor lies on it', () => {
    const t = setup();
    const s = sample({ id: 'a', origin: 1, speed: 2, duration: 4 });
    t.put(s);
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.clipboard.set({ type: ClipboardType.Key, value: key(0, 33).volumes });
    for (const cursor of [0.5, 3.5]) {
      t.h.editing.cursor.set(cursor);
      t.press('v', { ctrl: true });
    }
    expect(t.commands()).toEqual([]);
    t.h.editing.cursor.set(2);
    t.press('v', { ctrl: true });
    const added = t.h.samples()[0].keys[1];
    expect(added).toMatchObject({ id: 'new1', timestamp: 2 });
    expect(added.volumes.every((v) => v.volume === 33)).toBe(true);
  });
});

describe('space', () => {
  it('plays and stops as the transport does, its default action withheld', () => {
    const t = setup();
    const event = t.press(' ');
    expect(event.preventDefault).toHaveBeenCalled();
    t.playing.set(true);
    t.press(' ');
    expect(t.deps.togglePlay).toHaveBeenCalledTimes(2);
  });

  it('types a space in a focused text field and neither plays nor stops', () => {
    const t = setup();
    t.textFocus.set(true);
    const event = t.press(' ');
    t.playing.set(true);
    t.press(' ');
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(t.deps.togglePlay).not.toHaveBeenCalled();
  });
});

describe('delete', () => {
  it('deletes what is selected, by kind', () => {
    const cases: [string, (t: ReturnType<typeof setup>) => void, (t: ReturnType<typeof setup>) => void][] = [
      ['waypoints', (t) => {
        const s = sample({ id: 'a', waypoints: [point(0, 1, 'w1'), point(0.5, 1, 'w2')] });
        t.put(s);
        t.select({ type: SelectionType.Waypoint, selection: [{ ...s.waypoints[0], sample: 'a' }] });
      }, (t) => expect(t.h.samples()[0].waypoints.map((w) => w.id)).toEqual(['w2'])],
      ['a key of a sample with two', (t) => {
        const s = sample({ id: 'a', keys: [key(0, 1, 'k1'), key(0.5, 1, 'k2')] });
        t.put(s);
        t.select({ type: SelectionType.Keyframe, selection: { ...s.keys[1], sample: 'a' } });
      }, (t) => expect(t.h.samples()[0].keys.map((k) => k.id)).toEqual(['k1'])],
      ['samples', (t) => {
        const [a, b] = [sample({ id: 'a' }), sample({ id: 'b', track: 1 })];
        t.put(a, b);
        t.select({ type: SelectionType.Sample, selection: [b] });
      }, (t) => expect(t.h.samples().map((s) => s.id)).toEqual(['a'])],
      ['a track', (t) => {
        t.h.seedRows([row(0), row(1), row(2, { shallow: true })]);
        t.select({ type: SelectionType.Track, selection: row(1) });
      }, (t) => expect(t.h.rows().map((r) => r.id)).toEqual([0, 2])],
    ];
    for (const [what, arrange, check] of cases) {
      for (const k of ['Delete', 'Backspace']) {
        const t = setup();
        arrange(t);
        t.press(k);
        expect(t.commands(), `${k} on ${what}`).toHaveLength(1);
        check(t);
      }
    }
  });

  it('keeps the last track, as the track menu does', () => {
    const t = setup();
    t.h.seedRows([row(0)]);
    t.select({ type: SelectionType.Track, selection: row(0) });
    t.press('Delete');
    t.press('Backspace');
    expect(t.commands()).toEqual([]);
    expect(t.h.rows().map((r) => r.id)).toEqual([0]);
  });

  it('keeps the only key, and deletes nothing while playing or while a text field has the focus', () => {
    const t = setup();
    const s = sample({ id: 'a', keys: [key(0, 1, 'k1')] });
    t.put(s);
    t.select({ type: SelectionType.Keyframe, selection: { ...s.keys[0], sample: 'a' } });
    t.press('Delete');
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.playing.set(true);
    t.press('Delete');
    t.playing.set(false);
    t.textFocus.set(true);
    t.press('Backspace');
    t.press('Delete');
    expect(t.commands()).toEqual([]);
    t.textFocus.set(false);
    t.press('Delete');
    expect(t.h.samples()).toEqual([]);
  });
});

describe('moving and adding keys', () => {
  it('Home puts the cursor and the view at 0; End shows the pattern end, never before 0; neither in a text field', () => {
    const t = setup();
    t.h.editing.cursor.set(4);
    t.textFocus.set(true);
    t.press('Home');
    t.press('End');
    expect([get(t.h.editing.cursor), get(t.viewStart)]).toEqual([4, 3]);
    t.textFocus.set(false);
    t.press('Home');
    expect([get(t.h.editing.cursor), get(t.viewStart)]).toEqual([0, 0]);
    t.patternEnd.set(12);
    t.secondsPerUnit.set(2);
    t.press('End');
    expect(get(t.viewStart)).toBe(10);
    t.patternEnd.set(0.5);
    t.press('End');
    expect(get(t.viewStart)).toBe(0);
  });

  it('K adds a key at the cursor in sample time, once, and only on the one selected sample', () => {
    const t = setup();
    const s = sample({ id: 'a', origin: 1, speed: 2, duration: 4 });
    t.put(s);
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.h.editing.cursor.set(2);
    t.press('k');
    t.press('K');
    const keys = t.h.samples()[0].keys;
    expect(keys.map((k) => k.timestamp)).toEqual([0, 2]);
    expect(t.commands()).toEqual(['samples/addSampleKey']);
    expect(get(t.h.editing.currentSelection)?.type).toBe(SelectionType.Keyframe);
  });

  it('K adds nothing within 1 ms of a key, off the sample, while playing or while typing', () => {
    const t = setup();
    const s = sample({ id: 'a', origin: 1, duration: 4, keys: [key(1, 0)] });
    t.put(s);
    const select = () => t.select({ type: SelectionType.Sample, selection: [s] });
    const tries: [number, () => void][] = [
      [2.0009, () => {}],
      [0.5, () => {}],
      [5.5, () => {}],
      [3, () => t.playing.set(true)],
      [3, () => { t.playing.set(false); t.textFocus.set(true); }],
    ];
    for (const [cursor, arrange] of tries) {
      select();
      arrange();
      t.h.editing.cursor.set(cursor);
      t.press('k');
    }
    expect(t.commands()).toEqual([]);
  });

  it('K places the key by the sample as it lies now, not as it lay when selected', () => {
    const t = setup();
    const s = sample({ id: 'a', origin: 0, duration: 4 });
    t.h.run(addSample(0, s));
    t.select({ type: SelectionType.Sample, selection: [s] });
    t.put({ ...t.h.samples()[0], origin: 2 });
    t.h.editing.cursor.set(3);
    t.press('k');
    expect(t.h.samples()[0].keys.map((k) => k.timestamp).sort()).toEqual([0, 1]);
  });
});
