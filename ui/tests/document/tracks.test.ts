import { describe, expect, it } from 'vitest';
import { addSample, loadPattern } from '$lib/document/actions';
import { basePalette } from '$lib/model/palette';
import type { Pattern } from '$lib/model/record';
import { row, sample } from '../model/fixtures';
import { harness } from './harness';

const names = (rows: { name: string }[]) => rows.map((r) => r.name);

describe('tracks store', () => {
  it('starts with "Haptic 1" and the placeholder "Haptic 2" in the first two colours', () => {
    const h = harness();
    expect(h.rows()).toEqual([
      { id: 0, name: 'Haptic 1', volume: 100, muted: false, solo: false, shallow: false, lock: false, color: basePalette[0] },
      { id: 1, name: 'Haptic 2', volume: 100, muted: false, solo: false, shallow: true, lock: false, color: basePalette[1] },
    ]);
  });

  it('addTrack makes the placeholder real and appends a new one; undo gives the defaults back', () => {
    const h = harness();
    const before = h.rows();
    h.run(h.doc.tracks.actions.addTrack());
    expect(h.rows().map((r) => [r.id, r.name, r.shallow, r.color])).toEqual([
      [0, 'Haptic 1', false, basePalette[0]],
      [1, 'Haptic 2', false, basePalette[1]],
      [2, 'Haptic 3', true, basePalette[3]],
    ]);
    expect(h.flag()).toBe(true);
    h.undo();
    expect(h.rows()).toEqual(before);
    expect(h.flag()).toBe(false);
  });

  // [command, args, what changes, the rows before]
  const table: [string, unknown[], (rows: ReturnType<typeof row>[]) => unknown, ReturnType<typeof row>[]][] = [
    ['updateTrackVolume', [0, 40], (r) => r[0].volume, [row(0), row(1, { shallow: true })]],
    ['muteUpdate', [0], (r) => r[0].muted, [row(0), row(1, { shallow: true })]],
    ['renameTrack', [0, '  Drums  '], (r) => r[0].name, [row(0), row(1, { shallow: true })]],
    ['updateLock', [1], (r) => r[1].lock, [row(0), row(1, { shallow: true })]],
    ['updateSolo', [0], (r) => r.map((x) => x.solo), [row(0), row(1, { solo: true }), row(2, { shallow: true })]],
    ['updateSolo', [1], (r) => r.map((x) => x.solo), [row(0), row(1, { solo: true }), row(2, { shallow: true })]],
    ['swapTrack', [[{ index: 0, id: 1 }, { index: 1, id: 0 }, { index: 2, id: 2 }]], (r) => r.map((x) => x.id), [row(0), row(1), row(2, { shallow: true })]],
  ];

  it.each(table)('%s %j is undone exactly', (command, args, view, start) => {
    const h = harness();
    h.seedRows(start);
    const actions = h.doc.tracks.actions as Record<string, (...a: unknown[]) => never>;
    h.run(actions[command](...args));
    const after = view(h.rows());
    expect(after).not.toEqual(view(start));
    h.undo();
    expect(h.rows()).toEqual(start);
    h.redo();
    expect(view(h.rows())).toEqual(after);
  });

  it.each([
    ['trims a renamed track', 'renameTrack', [0, '  Drums  '], (r: ReturnType<typeof row>[]) => r[0].name, 'Drums'],
    ['turns off the solo row itself', 'updateSolo', [1], (r: ReturnType<typeof row>[]) => r.map((x) => x.solo), [false, false, false]],
    ['moves solo to another row', 'updateSolo', [0], (r: ReturnType<typeof row>[]) => r.map((x) => x.solo), [true, false, false]],
  ])('%s', (_, command, args, view, expected) => {
    const h = harness();
    h.seedRows([row(0), row(1, { solo: true }), row(2, { shallow: true })]);
    h.run((h.doc.tracks.actions as Record<string, (...a: unknown[]) => never>)[command](...args));
    expect(view(h.rows())).toEqual(expected);
  });

  it('does not mute a solo row, but still marks the document unsaved', () => {
    const h = harness();
    h.seedRows([row(0, { solo: true }), row(1, { shallow: true })]);
    h.run(h.doc.tracks.actions.muteUpdate(0));
    expect(h.rows()[0].muted).toBe(false);
    expect(h.flag()).toBe(true);
  });

  it('sets and restores the flag for an unknown id; locking and swapping leave it alone', () => {
    const h = harness();
    h.run(h.doc.tracks.actions.updateLock(0));
    h.run(h.doc.tracks.actions.swapTrack([{ index: 0, id: 1 }, { index: 1, id: 0 }]));
    expect(h.flag()).toBe(false);
    h.run(h.doc.tracks.actions.renameTrack(42, 'x'));
    expect(h.flag()).toBe(true);
    h.undo();
    expect(h.flag()).toBe(false);
  });

  it('puts a removed track back where it was, not after the placeholder', () => {
    const h = harness();
    h.seedRows([row(0), row(1), row(2, { shallow: true })]);
    h.run(h.doc.tracks.actions.removeTrack(1));
    expect(h.rows().map((r) => r.id)).toEqual([0, 2]);
    h.undo();
    expect(h.rows().map((r) => r.id)).toEqual([0, 1, 2]);
    h.run(h.doc.tracks.actions.removeTrack(9));
    h.undo();
    expect(h.rows().map((r) => r.id)).toEqual([0, 1, 2]);
  });

  it('keeps row ids within a signed byte and unique when adding rows', () => {
    const h = harness();
    h.seedRows([row(0), row(127, { shallow: true })]);
    h.run(h.doc.tracks.actions.addTrack());
    expect(h.rows().map((r) => r.id)).toEqual([0, 127, 1]);
    expect(h.rows()[2].name).toBe('Haptic 2');
  });

  it('refuses a track when every row id is taken', () => {
    const h = harness();
    const full = Array.from({ length: 256 }, (_, i) => row(i - 128, { shallow: i === 255 }));
    h.seedRows(full);
    h.run(h.doc.tracks.actions.addTrack());
    expect(h.rows()).toHaveLength(256);
    expect(h.flag()).toBe(false);
    h.undo();
    expect(h.rows()).toHaveLength(256);
  });
});

describe('tracks part of the shared commands', () => {
  const pattern: Pattern = {
    duration: 1,
    tracks: [
      { name: 'Kick', volume: 80, samples: [] },
      { name: 'Pad', volume: 60, samples: [] },
      { name: 'Dup', volume: 50, samples: [] },
    ],
    gui: { tracks: [{ muted: true, solo: false, lock: true, id: 4, color: basePalette[5] }, { muted: false, solo: false }, { muted: false, solo: false, id: 4 }] },
  };

  it('loadPattern rebuilds rows from the pattern and appends a placeholder after the last colour', () => {
    const h = harness();
    h.run(loadPattern(pattern, new Map()));
    const rows = h.rows();
    expect(rows.map((r) => [r.id, r.name, r.volume, r.muted, r.lock, r.shallow, r.color])).toEqual([
      [4, 'Kick', 80, true, true, false, basePalette[5]],
      [1, 'Pad', 60, false, false, false, basePalette[1]],
      [5, 'Dup', 50, false, false, false, basePalette[2]],
      [6, 'Haptic 7', 100, false, false, true, basePalette[3]],
    ]);
    expect(h.flag()).toBe(false);
  });

  it('loadPattern gives a row whose colour is not a palette class its palette colour', () => {
    const h = harness();
    const foreign: Pattern = {
      duration: 1,
      tracks: [{ name: 'A', volume: 80, samples: [] }, { name: 'B', volume: 80, samples: [] }],
      gui: { tracks: [{ muted: false, solo: false, color: 'fixed inset-0 z-50 bg-red-500' }, { muted: false, solo: false, color: 'hidden' }] },
    };
    h.run(loadPattern(foreign, new Map()));
    expect(h.rows().map((r) => r.color)).toEqual([basePalette[0], basePalette[1], basePalette[2]]);
  });

  it('loadPattern without tracks leaves one placeholder row', () => {
    const h = harness();
    h.run(loadPattern({ duration: 0, tracks: [] }, new Map()));
    expect(names(h.rows())).toEqual(['Haptic 1']);
    expect(h.rows()[0].shallow).toBe(true);
  });

  it('addSample on the placeholder makes it real; undo takes both back', () => {
    const h = harness();
    h.run(addSample(1, sample({ id: 'a' })));
    expect(h.rows().map((r) => [r.id, r.shallow, r.color])).toEqual([
      [0, false, basePalette[0]], [1, false, basePalette[1]], [2, true, basePalette[2]],
    ]);
    expect(h.rows()[2].name).toBe('Haptic 3');
    h.undo();
    expect(h.rows().map((r) => [r.id, r.shallow])).toEqual([[0, false], [1, true]]);
    expect(h.samples()).toEqual([]);
  });
});

describe('the last row', () => {
  it('is never removed', () => {
    const h = harness();
    h.run(h.doc.tracks.actions.removeTrack(0));
    h.run(h.doc.tracks.actions.removeTrack(1));
    expect(h.rows().map((r) => r.id)).toEqual([1]);
    h.undo();
    expect(h.rows().map((r) => r.id)).toEqual([1]);
    h.undo();
    expect(h.rows().map((r) => r.id)).toEqual([0, 1]);
    expect(h.flag()).toBe(false);
  });
});
