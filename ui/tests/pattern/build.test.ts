import { describe, expect, it } from 'vitest';
import { basePalette } from '$lib/model/palette';
import { buildPattern, buildPlayedDocument, isSharedRecord, patternDuration, roundUpToMs } from '$lib/pattern/build';
import { unsendable } from '$lib/pattern/sendable';
import { key, point, row, sample } from '../model/fixtures';

const rows = [row(0, { color: basePalette[4] }), row(1, { shallow: true, color: basePalette[1] })];

describe('pattern duration', () => {
  it('rounds up to the millisecond', () => {
    expect(roundUpToMs(2.0004)).toBe(2.001);
    expect(roundUpToMs(0.4973)).toBe(0.498);
    expect(roundUpToMs(0.1000001)).toBe(0.101);
    expect(roundUpToMs(1.25)).toBe(1.25);
  });

  it('takes a time read from a file, widened from 32 bits, as the millisecond the file holds', () => {
    // 0.1 arrives as 0.10000000149011612; a sum of such times lands just past its millisecond.
    for (const [held, ms] of [
      [Math.fround(0.1), 0.1],
      [Math.fround(0.497), 0.497],
      [Math.fround(2.77), 2.77],
      [Math.fround(100.1), 100.1],
      [Math.fround(0.1) + 0.5, 0.6],
      [0.57, 0.57],
    ]) {
      expect(roundUpToMs(held), String(held)).toBe(ms);
    }
    const loaded = sample({ origin: Math.fround(0.1), duration: Math.fround(0.491625) });
    const built = buildPattern([row(0)], [loaded], 'a.opn', false);
    expect([built.tracks[0].samples[0].timestamp, built.duration]).toEqual([0.1, 0.592]);
  });

  it('is 0 when an audible sample loops, and follows the solo row', () => {
    expect(patternDuration([sample({ repeatCount: 0 })], rows)).toBe(0);
    const two = [sample({ track: 0, duration: 2 }), sample({ track: 1, origin: 1, duration: 4 })];
    expect(patternDuration(two, rows)).toBe(5);
    expect(patternDuration(two, [row(0, { solo: true }), row(1)])).toBe(2);
    expect(patternDuration(two, [row(0), row(1, { muted: true })])).toBe(2);
    expect(patternDuration([sample({ track: 9, duration: 3 })], rows)).toBe(3);
  });
});

describe('buildPattern', () => {
  const doc = [
    sample({
      track: 0, origin: 0.5, duration: 2.5,
      keys: [key(3.2, 49.6), key(0.2, 100)],
      waypoints: [point(1, 250), point(0.5, 35)],
    }),
  ];

  it('keeps the editor values for saving, rounded to whole bytes', () => {
    const p = buildPattern(rows, doc, '', false, basePalette);
    expect(p.name).toBe('');
    expect(p.duration).toBe(3);
    expect(Object.keys(p)).toEqual(['name', 'description', 'author', 'duration', 'tracks', 'gui']);
    const [t0, t1] = p.tracks;
    expect(Object.keys(t0)).toEqual(['color', 'name', 'volume', 'samples']);
    expect([t0.color, t0.name, t0.volume]).toEqual([basePalette[0], 'Haptic 1', 100]);
    expect(t1.samples).toEqual([]);
    const s = t0.samples[0];
    expect(Object.keys(s)).toEqual([
      'timestamp', 'signalIndex', 'speed', 'repeatCount', 'preDelay', 'postDelay', 'maxDuration',
      'repeatSpat', 'startCrop', 'stopCrop', 'spatKeyframes', 'volumeKeyframes',
    ]);
    expect(s.maxDuration).toBe(2.5);
    expect(s.spatKeyframes.map((k) => [k.timestamp, k.weights[0], k.weights.length])).toEqual([[0.2, 100, 20], [2.5, 50, 20]]);
    expect(s.volumeKeyframes).toEqual([{ timestamp: 0.5, volume: 35 }, { timestamp: 1, volume: 250 }]);
    expect(p.gui!.tracks[0]).toEqual({ muted: false, solo: false, lock: false, id: 0, color: basePalette[4] });
  });

  it('sends amplitudes for playing, limiting loaded values over 100 first', () => {
    const p = buildPattern(rows, doc, undefined, true, basePalette);
    expect(p.name).toBe('untitled.opn');
    const s = p.tracks[0].samples[0];
    expect(s.spatKeyframes[1].weights[0]).toBe(2);
    expect(s.volumeKeyframes.map((v) => v.volume)).toEqual([1, 100]);
  });

  it('keeps keys and points of a cropped, repeated sample within its passes', () => {
    const cropped = sample({
      track: 0, duration: 2, startCrop: 1, stopCrop: 1.5, repeatCount: 2,
      keys: [key(0.9), key(2)], waypoints: [point(0.8), point(1.2), point(-0.1)],
    });
    const s = buildPattern(rows, [cropped], 'a.opn', false, basePalette).tracks[0].samples[0];
    expect(s.spatKeyframes.map((k) => k.timestamp)).toEqual([0.9, 1]);
    expect(s.volumeKeyframes.map((v) => v.timestamp)).toEqual([0, 0.8]);
  });

  it('cannot be sent with a row id beyond a signed byte or a value that is not a number', () => {
    expect(unsendable(buildPattern(rows, doc, '', false, basePalette))).toBeUndefined();
    expect(unsendable(buildPattern([row(200)], [], '', false, basePalette))).toBe('row id 200');
    expect(unsendable(buildPattern(rows, [sample({ origin: NaN })], '', false, basePalette))).toMatch(/not a number/);
  });
});

describe('building a document for playing', () => {
  const document = () => ({
    rows: [row(0), row(1)],
    samples: [
      sample({ track: 0, keys: [key(0.4, 80), key(0.1, 35)], waypoints: [point(0.2, 60)] }),
      sample({ track: 1, origin: 1 }),
      sample({ track: 0, origin: 2, keys: [key(0, 100)] }),
    ],
  });

  it('gives the record of a play back while the document is one of the last few, and builds anew after a change', () => {
    const { rows, samples } = document();
    const first = buildPlayedDocument(rows, samples);
    expect(first).toEqual(buildPattern(rows, samples));
    expect(buildPlayedDocument(rows, samples)).toBe(first);
    expect(isSharedRecord(first)).toBe(true);
    expect(isSharedRecord(buildPattern(rows, samples))).toBe(false);
    // An edit replaces the sample it changes and the list that holds it.
    const changed = [...samples.slice(0, 2), { ...samples[2], origin: 3 }];
    const second = buildPlayedDocument(rows, changed);
    expect(second).not.toBe(first);
    expect(second).toEqual(buildPattern(rows, changed));
    expect(second.tracks[0].samples[0]).toBe(first.tracks[0].samples[0]);  // the kept sample is not built again
    expect(buildPlayedDocument([...rows], changed)).not.toBe(second);
    // The rows and samples of a document of a moment ago (an undo gives them back): its record.
    expect(buildPlayedDocument(rows, samples)).toBe(first);
  });

  it('checks each sample as it builds it, as the whole record is checked', () => {
    const { rows } = document();
    const bad = [sample({ track: 1, signalIndex: 300 }), sample({ track: 1, repeatCount: 300 })];
    const record = buildPlayedDocument(rows, bad);
    expect(unsendable(record)).toBe('track 1 sample 0: signal 300');
    expect(unsendable(structuredClone(record))).toBe('track 1 sample 0: signal 300');
    expect(unsendable(buildPlayedDocument(rows, [bad[1]]))).toBe('track 1 sample 0: repeat count 300');
  });

  it('puts each weight at its actuator, however the key lists them', () => {
    const volumes = Array.from({ length: 20 }, (_, i) => ({ index: i, volume: i * 5 }));
    const shuffled = [...volumes].reverse();
    const odd = [...volumes.slice(0, 19), { index: 3, volume: 77 }];
    for (const list of [volumes, shuffled, odd]) {
      const s = sample({ track: 0, keys: [{ id: 'k', timestamp: 0, volumes: list }] });
      const weights = buildPattern([row(0)], [s], '', false).tracks[0].samples[0].spatKeyframes[0].weights;
      expect(weights).toEqual([...list].sort((a, b) => a.index - b.index).map((v) => v.volume));
    }
  });
});
