import { derived, get, writable } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { audibleSamples, countOverlap, keyCount, patternEndOf } from '$lib/derived/figures';
import { createDerivedStores, createOverlap } from '$lib/derived/stores';
import { replaced } from '$lib/model/copy';
import { SelectionType } from '$lib/model/enums';
import { sampleEnd } from '$lib/model/sampleTime';
import type { Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { pathStore } from '$lib/store/pathStore';
import { holding } from '$lib/store/queue';
import { key, point, row, sample } from '../model/fixtures';

describe('derived figures', () => {
  it('counts a key and a point within 1 ms once', () => {
    expect(keyCount(sample({ keys: [key(1)], waypoints: [point(1.0005)] }))).toBe(1);
    expect(keyCount(sample({ keys: [key(1)], waypoints: [point(1.002)] }))).toBe(2);
  });

  it('finds three samples sounding together where a sample ends exactly at another start', () => {
    const [a, b, c] = [sample({ origin: 0, duration: 2 }), sample({ origin: 1, duration: 2 }), sample({ origin: 2, duration: 2 })];
    expect(countOverlap([a, b, c], 10)).toEqual({ value: 3, left: 2, right: 2 });
    expect(countOverlap([], 10)).toEqual({ value: 0, left: 0, right: 0 });
  });

  it('lets a loop sound until the view end, and leaves it out of the pattern end', () => {
    const loop = sample({ origin: 1, repeatCount: 0 });
    const plain = sample({ origin: 5, duration: 1 });
    expect(countOverlap([loop, plain], 20)).toEqual({ value: 2, left: 5, right: 6 });
    expect(patternEndOf([loop, plain])).toBe(6);
    expect(patternEndOf([loop])).toBe(0);
  });

  it('gives what walking every pair gives, on crowded patterns with crops, speeds, repeats and loops, and spans that run backward', () => {
    // The walk over every pair in list order, as the figure is defined.
    const walked = (list: TimelineSample[], end: number) => {
      const until = (s: TimelineSample) => (s.repeatCount === 0 ? end : sampleEnd(s));
      let best = { value: 0, left: 0, right: 0 };
      for (const r of list) {
        let [a, b, n] = [r.origin, until(r), 1];
        for (const f of list) {
          if (f === r) continue;
          const e = until(f);
          if ((f.origin < b && e > a) || (e <= b && e >= a)) [a, b, n] = [Math.max(a, f.origin), Math.min(b, e), n + 1];
        }
        if (n > best.value) best = { value: n, left: a, right: b };
      }
      return best;
    };
    let seed = 7;
    const next = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let round = 0; round < 200; round++) {
      const list = Array.from({ length: 1 + Math.floor(next() * 60) }, (_, i) =>
        sample({
          id: `s${i}`,
          origin: Math.round(next() * 40) / 4,
          duration: Math.round(next() * 24) / 4 + 0.25,
          speed: [0.5, 1, 2, 1, 2, -1][Math.floor(next() * 6)],
          repeatCount: next() < 0.1 ? 0 : 1 + Math.floor(next() * 3),
          startCrop: next() < 0.3 ? 0.25 : 0,
        }),
      );
      const end = Math.round(next() * 60) / 4;
      expect(countOverlap(list, end)).toEqual(walked(list, end));
    }
  });

  it('hears solo rows only when one is solo, else unmuted rows that exist', () => {
    const samples = [sample({ id: 'a', track: 0 }), sample({ id: 'b', track: 1 }), sample({ id: 'c', track: 9 })];
    const ids = (rows: TrackRow[]) => audibleSamples(samples, rows).map((s) => s.id);
    expect(ids([row(0), row(1, { muted: true })])).toEqual(['a']);
    expect(ids([row(0), row(1, { muted: true, solo: true })])).toEqual(['b']);
  });
});

describe('derived stores', () => {
  function setup() {
    const tracks = writable<TrackRow[]>([row(0), row(1, { shallow: true })]);
    const samples = writable<TimelineSample[]>([]);
    const selection = writable<Selection | undefined>(undefined);
    return { tracks, samples, selection, d: createDerivedStores(tracks, samples, selection) };
  }

  it('are empty without samples', () => {
    const { d } = setup();
    expect(get(d.busiestSample)).toBeUndefined();
    expect(get(d.patternEnd)).toBe(0);
  });

  it('picks the later of two equally busy samples', () => {
    const { samples, d } = setup();
    samples.set([sample({ id: 'a' }), sample({ id: 'b' })]);
    expect(get(d.busiestSample)?.id).toBe('b');
  });

  it('looks up the selected key in the current samples', () => {
    const { samples, selection, d } = setup();
    samples.set([sample({ id: 's', keys: [key(0, 10, 'k')] })]);
    selection.set({ type: SelectionType.Keyframe, selection: { ...key(0, 99, 'k'), sample: 's' } });
    expect(get(d.selectedKey)?.volumes[0].volume).toBe(10);
    selection.set({ type: SelectionType.Keyframe, selection: { ...key(0, 99, 'gone'), sample: 's' } });
    expect(get(d.selectedKey)).toBeUndefined();
  });

  it('rebuilds the working copies when the document changes, dropping an abandoned drag', () => {
    const { samples, d } = setup();
    samples.set([sample({ id: 'a', origin: 1 })]);
    d.workingSamples.update((list) => (list[0].origin = 9, list));
    expect(get(d.workingSamples)[0].origin).toBe(9);
    samples.set([sample({ id: 'a', origin: 2 })]);
    expect(get(d.workingSamples)[0].origin).toBe(2);
    expect(Object.isFrozen(get(d.workingSamples)[0])).toBe(false);
  });

  it('keeps the copy of a sample the document change left as it was, and copies a changed one', () => {
    const { samples, d } = setup();
    const [a, b] = [sample({ id: 'a', origin: 1, keys: [key(0)] }), sample({ id: 'b', origin: 4 })];
    samples.set([a, b]);
    const [wa, wb] = get(d.workingSamples);
    samples.set([a, { ...b, origin: 5 }]);
    const [na, nb] = get(d.workingSamples);
    expect(na).toBe(wa);
    expect(nb).not.toBe(wb);
    expect(nb.origin).toBe(5);
    // A copy and its lists are the sample's own: changing them leaves the document as it is.
    na.origin = 9;
    na.keys[0] = { ...na.keys[0], timestamp: 0.5 };
    expect([a.origin, a.keys[0].timestamp]).toEqual([1, 0]);
  });

  it('copies every sample afresh after a drag wrote the copies, whichever sample the document change touched', () => {
    const { samples, d } = setup();
    const [a, b] = [sample({ id: 'a', origin: 1, keys: [key(0)], waypoints: [point(0)] }), sample({ id: 'b', origin: 4 })];
    samples.set([a, b]);
    const list = get(d.workingSamples);
    list[0].origin = 3;
    replaced(list[0].keys, (k) => ({ ...k, timestamp: 0.7 }));
    replaced(list[0].waypoints, (w) => ({ ...w, volume: 20 }));
    d.workingSamples.set(list);
    samples.set([a, { ...b, origin: 6 }]);
    const [wa] = get(d.workingSamples);
    expect(wa).not.toBe(list[0]);
    expect([wa.origin, wa.keys[0].timestamp, wa.waypoints[0].volume]).toEqual([1, 0, 100]);
  });

  it("shares the document's frozen key and point records in lists of its own, where a drag puts changed records", () => {
    const { samples, d } = setup();
    const [k0, k1] = [Object.freeze(key(0, 5, 'k0')), Object.freeze(key(1, 6, 'k1'))];
    const w0 = Object.freeze(point(0.5, 100));
    const doc = Object.freeze(sample({ id: 'a', keys: [k0, k1], waypoints: [w0] }));
    samples.set([doc]);
    const [w] = get(d.workingSamples);
    expect(Object.isFrozen(w)).toBe(false);
    expect(w.keys).not.toBe(doc.keys);
    expect(w.keys[0]).toBe(k0);
    expect(w.waypoints[0]).toBe(w0);
    replaced(w.keys, (k) => (k.id === 'k1' ? { ...k, timestamp: 0.25 } : undefined));
    replaced(w.waypoints, (p) => ({ ...p, volume: 7 }));
    expect(w.keys.map((k) => k.timestamp)).toEqual([0, 0.25]);
    expect(w.keys[0]).toBe(k0);
    expect(w.keys[1].volumes).toBe(k1.volumes);
    expect(w.waypoints[0].volume).toBe(7);
    expect([doc.keys, doc.waypoints]).toEqual([[k0, k1], [w0]]);
    expect([k1.timestamp, w0.volume]).toEqual([1, 100]);
  });

  it('gives what derives from the working copy and the rows one value per step that changes both, never a mix', () => {
    // Rows and samples as the document keeps them: path stores, changed in one held step.
    const tracks = pathStore<TrackRow[]>([row(0)]);
    const samples = pathStore<TimelineSample[]>([sample({ id: 'old', track: 0 })]);
    const d = createDerivedStores(tracks, samples, writable(undefined));
    const seen: string[] = [];
    derived([d.workingSamples, tracks], ([list, rows]) => `${list.map((s) => s.track)}|${rows.map((r) => r.id)}`).subscribe((v) =>
      seen.push(v),
    );
    holding(() => {
      tracks.set([row(5)]);
      samples.set([sample({ id: 'new', track: 5 })]);
    });
    expect(seen).toEqual(['0|0', '5|5']);
  });

  it('counts the overlap of audible working samples up to the view end', () => {
    const { tracks, samples, d } = setup();
    const viewEnd = writable(10);
    const overlap = createOverlap(d.workingSamples, tracks, viewEnd);
    samples.set([sample({ origin: 0, repeatCount: 0 }), sample({ origin: 2, track: 0 })]);
    expect(get(overlap).value).toBe(2);
    tracks.set([row(0, { muted: true }), row(1, { shallow: true })]);
    expect(get(overlap).value).toBe(0);
  });
});
