import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { addSample, loadPattern, reset } from '$lib/document/actions';
import { buildPattern } from '$lib/pattern/build';
import type { Pattern } from '$lib/model/record';
import { SelectionType } from '$lib/model/enums';
import { uniformVolumes } from '$lib/model/actuators';
import type { TimelineSample } from '$lib/model/types';
import { key, point, row, sample } from '../model/fixtures';
import { harness } from './harness';

type Actions = Record<string, (...a: unknown[]) => never>;
const act = (h: ReturnType<typeof harness>) => h.doc.samples.actions as unknown as Actions;
const times = (s: TimelineSample) => s.keys.map((k) => k.timestamp);

function seeded() {
  const h = harness();
  h.seedRows([row(0), row(1), row(2, { shallow: true })]);
  h.seedSamples([
    sample({ id: 'a', origin: 0, duration: 2, keys: [key(0, 0, 'ka'), key(1, 100, 'kb')], waypoints: [point(0.5, 80, 'wa')] }),
    sample({ id: 'b', origin: 3, duration: 1, track: 0 }),
    sample({ id: 'c', origin: 0, duration: 1, track: 1, repeatCount: 3, keys: [key(0, 10, 'kc'), key(2.5, 10, 'kd')] }),
  ]);
  return h;
}

// Undo appends removed samples and keys at the end of their lists: compare without order there.
const byId = <T extends { id: string }>(list: T[]) => [...list].sort((x, y) => x.id.localeCompare(y.id));
const unordered = (samples: TimelineSample[]) => byId(samples).map((s) => ({ ...s, keys: byId(s.keys) }));

describe('samples commands are undone exactly and redone alike', () => {
  const table: [string, unknown[]][] = [
    ['removeSamples', [['a', 'c']]],
    ['addSampleKey', [{ sampleId: 'a', timestamp: 0.5, id: 'k-new' }]],
    ['moveSamples', [['a'], 0.25, 1]],
    ['updateSpeed', [{ speed: 2, id: 'a' }]],
    ['updateRepeatCount', [1, 'c']],
    ['cropSample', ['a', 'end', 1.5, 0]],
    ['cropSample', ['a', 'start', 0.5, 0.5]],
    ['updateKey', [{ sampleId: 'a', id: 'kb', volumes: uniformVolumes(30), timestamp: 1.5 }]],
    ['removeKey', ['a', 'ka']],
    ['addWaypoint', [1, 'a', 40, 'w-new']],
    ['updateWaypoints', [[{ id: 'wa', timestamp: 0.7, volume: 20 }], 'a']],
    ['deleteWaypoints', [['wa']]],
    ['loopSample', ['b']],
    ['deleteLoop', ['c']],
    ['deleteEnvelope', ['a']],
    ['deleteKeyframes', ['a']],
  ];

  it.each(table)('%s %j', (command, args) => {
    const h = seeded();
    const start = h.samples();
    h.run(act(h)[command](...args));
    const after = h.samples();
    expect(after).not.toEqual(start);
    h.undo();
    expect(unordered(h.samples())).toEqual(unordered(start));
    expect(h.flag()).toBe(false);
    h.redo();
    expect(unordered(h.samples())).toEqual(unordered(after));
  });
});

describe('samples commands', () => {
  it('interpolates a new key between its neighbours and selects it', () => {
    const h = seeded();
    h.run(act(h).addSampleKey({ sampleId: 'a', timestamp: 0.5, id: 'k' }));
    const added = h.samples()[0].keys.find((k) => k.id === 'k')!;
    expect(added.volumes.every((v) => v.volume === 50)).toBe(true);
    expect(h.selection()).toEqual({ type: SelectionType.Keyframe, selection: { ...added, sample: 'a' } });
    h.run(act(h).addSampleKey({ sampleId: 'b', timestamp: 0.5, id: 'k2' }));
    expect(h.samples()[1].keys[1].volumes).toEqual(h.samples()[1].keys[0].volumes);
  });

  // Neighbour volumes p and q at times a and b, the new key at t: the volume is
  // p + (q - p) / (b - a) × (t - a) worked out in that order, to the last bit. Each case gives
  // another number in another order ((q - p) × ((t - a) / (b - a)), or (q - p) × (t - a) / (b - a)),
  // and the first a saved weight of 16 in place of 17.
  it.each([
    [0, 22, 0, 0.4, 0.3, 16.5],
    [0, 100, 0, 3, 1, 33.333333333333336],
    [10, 20, 0.1, 0.7, 0.3, 13.333333333333334],
    [100, 0, 0.5, 2.2, 1.3, 52.94117647058823],
    [80, 30, 1.1, 1.7, 1.3, 63.33333333333333],
  ])('interpolates %d to %d over %d..%d s at %d s as %d exactly', (p, q, a, b, t, volume) => {
    const h = harness();
    h.seedRows([row(0), row(1, { shallow: true })]);
    h.seedSamples([sample({ id: 's', duration: 3, keys: [key(b, q, 'next'), key(a, p, 'prev')] })]);
    h.run(act(h).addSampleKey({ sampleId: 's', timestamp: t, id: 'k' }));
    const added = h.samples()[0].keys.find((k) => k.id === 'k')!;
    expect(added.volumes.map((v) => v.volume)).toEqual(Array(20).fill(volume));
    const saved = buildPattern(h.rows(), h.samples(), 'a.opn', false);
    expect(saved.tracks[0].samples[0].spatKeyframes[1].weights[0]).toBe(Math.round(volume));
  });

  it('refuses keys outside the span without marking the document', () => {
    const h = seeded();
    h.run(act(h).addSampleKey({ sampleId: 'a', timestamp: -0.1, id: 'k' }));
    h.run(act(h).addSampleKey({ sampleId: 'a', timestamp: 2.1, id: 'k' }));
    h.run(act(h).addSampleKey({ sampleId: 'a', timestamp: NaN, id: 'k' }));
    expect(h.samples()[0].keys).toHaveLength(2);
    expect(h.flag()).toBe(false);
    h.undo();
    expect(h.samples()[0].keys).toHaveLength(2);
    h.run(act(h).loopSample('b'));
    h.run(act(h).addSampleKey({ sampleId: 'b', timestamp: 12, id: 'k' }));
    expect(h.samples()[1].keys).toHaveLength(2);
  });

  it('moves samples by time and rows', () => {
    const h = seeded();
    h.run(act(h).moveSamples(['a', 'c'], 1, 1));
    expect(h.samples().map((s) => [s.id, s.origin, s.track])).toEqual([['a', 1, 1], ['b', 3, 0], ['c', 1, 2]]);
  });

  it('fits the speed so the sample ends where the next one starts', () => {
    const h = seeded();
    h.run(act(h).updateSpeed({ speed: 0.5, id: 'a' })); // would end at 4, b starts at 3
    expect(h.samples()[0].speed).toBeCloseTo(2 / 3);
    h.run(act(h).updateSpeed({ speed: 1000, id: 'a' }));
    expect(h.samples()[0].speed).toBe(99.99);
  });

  it('leaves the speed of samples that already overlap', () => {
    const h = harness();
    h.seedSamples([sample({ id: 'x', origin: 0, duration: 2 }), sample({ id: 'y', origin: 1 })]);
    h.run(act(h).updateSpeed({ speed: 2, id: 'y' }));
    expect(h.samples()[1].speed).toBe(1);
  });

  it('drops keys past the new number of passes; a blocked count changes nothing', () => {
    const h = seeded();
    h.run(act(h).updateRepeatCount(1, 'c'));
    expect(times(h.samples()[2])).toEqual([0]);
    h.undo();
    expect(times(h.samples()[2])).toEqual([0, 2.5]);
    h.run(act(h).updateRepeatCount(3, 'c'));
    expect(h.flag()).toBe(false); // same count: refused
    h.run(act(h).updateRepeatCount(4, 'a')); // would run into b
    expect(h.samples()[0].repeatCount).toBe(1);
    expect(h.flag()).toBe(true);
  });

  it('crops the end within the signal and never before the start', () => {
    const h = seeded();
    h.run(act(h).cropSample('a', 'end', 5, 0));
    expect(h.samples()[0].stopCrop).toBe(1.99);
    h.run(act(h).cropSample('a', 'start', 1, 0));
    h.run(act(h).cropSample('a', 'end', 0.5, 0));
    expect(h.samples()[0].stopCrop).toBe(1.01);
  });

  it('keeps a key when cropping would leave none', () => {
    const h = seeded();
    h.run(act(h).cropSample('a', 'start', 1.5, 0));
    expect(h.samples()[0].keys.map((k) => [k.id, k.timestamp])).toEqual([['kb', 0]]);
    h.undo();
    h.run(act(h).cropSample('c', 'end', 0.2, 0)); // span 0.6: the key at 2.5 goes
    expect(times(h.samples()[2])).toEqual([0]);
  });

  it('keeps keys within the span when the start of a cropped sample moves', () => {
    const h = harness();
    h.seedSamples([sample({ id: 'x', duration: 2, keys: [key(0), key(1.5), key(1.9)] })]);
    h.run(act(h).cropSample('x', 'start', 0.5, 0.5));
    expect(times(h.samples()[0])).toEqual([1, 1.4]);
    h.run(act(h).cropSample('x', 'end', 1.8, 0.5)); // span 1.3
    expect(times(h.samples()[0])).toEqual([1]);
  });

  it('keeps the last key of a sample, and marks the document anyway', () => {
    const h = seeded();
    h.run(act(h).removeKey('b', h.samples()[1].keys[0].id));
    expect(h.samples()[1].keys).toHaveLength(1);
    expect(h.flag()).toBe(true);
    h.undo();
    expect(h.samples()[1].keys).toHaveLength(1);
  });

  it('clamps edited keys and envelope points to the span and volumes to 0..100', () => {
    const h = seeded();
    h.run(act(h).updateKey({ sampleId: 'a', id: 'kb', volumes: uniformVolumes(140), timestamp: 7 }));
    const kb = h.samples()[0].keys[1];
    expect([kb.timestamp, kb.volumes[0].volume]).toEqual([2, 100]);
    h.run(act(h).addWaypoint(-1, 'a', 50, 'w1'));
    h.run(act(h).updateWaypoints([{ id: 'wa', timestamp: 9, volume: -4 }], 'a'));
    expect(h.samples()[0].waypoints.map((w) => [w.id, w.timestamp, w.volume])).toEqual([['wa', 2, 0], ['w1', 0, 50]]);
  });

  it('loops only the last sample of a track', () => {
    const h = seeded();
    h.run(act(h).loopSample('a'));
    expect(h.samples()[0].repeatCount).toBe(1);
    expect(h.flag()).toBe(false);
    h.run(act(h).loopSample('b'));
    expect(h.samples()[1].repeatCount).toBe(0);
  });

  it('undoes deleteLoop on a sample that did not loop without making it loop', () => {
    const h = seeded();
    h.run(act(h).deleteLoop('a'));
    h.undo();
    expect(h.samples()[0].repeatCount).toBe(1);
  });

  it('deletes waypoints across samples and puts them back', () => {
    const h = seeded();
    h.run(act(h).addWaypoint(3.5, 'b', 10, 'wb'));
    h.run(act(h).deleteWaypoints(['wa', 'wb']));
    expect(h.samples().flatMap((s) => s.waypoints)).toEqual([]);
    h.undo();
    expect(h.samples()[1].waypoints.map((w) => [w.id, w.timestamp])).toEqual([['wb', 0.5]]);
  });

  it('pastes copies with new ids unless they touch a sample; redo draws new ids again', () => {
    const h = seeded();
    const touching = { ...h.samples()[1], id: 'copy', origin: 2 }; // ends at 3, where b starts
    h.run(act(h).pasteSamples([touching]));
    expect(h.samples()).toHaveLength(3);
    const fine = { ...h.samples()[1], id: 'copy', origin: 5 };
    h.run(act(h).pasteSamples([fine]));
    const pasted = h.samples()[3];
    expect(pasted.id).not.toBe('copy');
    expect(pasted.keys[0].id).not.toBe(fine.keys[0].id);
    expect(h.flag()).toBe(false);
    h.undo();
    h.redo();
    const again = h.samples()[3];
    expect(again.id).not.toBe(pasted.id);
    h.undo();
    expect(h.samples().map((s) => s.id)).toEqual(['a', 'b', 'c']);
  });
});

describe('samples part of the shared commands', () => {
  const dropped = (fields: Partial<TimelineSample> = {}) =>
    sample({ id: 'd', keys: [key(0, 100, 'kd0')], repeatCount: 5, speed: 3, ...fields });

  it('adds a dropped sample as one plain pass, selects its key and moves the cursor', () => {
    const h = seeded();
    h.run(addSample(0, dropped({ origin: 5 })));
    const d = h.samples()[3];
    expect([d.origin, d.repeatCount, d.speed, d.track]).toEqual([5, 1, 1, 0]);
    expect(h.selection()?.type).toBe(SelectionType.Keyframe);
    expect(get(h.editing.cursor)).toBe(5);
    h.undo();
    expect(h.samples()).toHaveLength(3);
    expect(h.selection()).toBeUndefined();
  });

  it('moves a drop after an endless loop before it, or refuses it', () => {
    const h = harness();
    h.seedSamples([sample({ id: 'x', origin: 0 }), sample({ id: 'loop', origin: 3, repeatCount: 0 })]);
    h.run(addSample(0, dropped({ origin: 3.5 })));
    expect(h.samples()[2].origin).toBe(2);
    const tight = harness();
    tight.seedSamples([sample({ id: 'loop', origin: 0.5, repeatCount: 0 })]);
    tight.run(addSample(0, dropped({ origin: 1 })));
    expect(tight.samples()).toHaveLength(1);
    tight.undo();
    expect(tight.samples()).toHaveLength(1);
  });

  it('never stacks repeated drops of one sample on a track', () => {
    const h = harness();
    for (const origin of [1, 0.5, 3.5, 2]) h.run(addSample(0, dropped({ id: `d${origin}`, origin, duration: 2.42 })));
    expect(h.samples().map((s) => s.origin)).toEqual([1, 3.42, 5.84, 8.26]);
  });

  it('loadPattern replaces the document with frozen samples that later edits and undo work over', () => {
    const h = seeded();
    const before = h.samples();
    const pattern = {
      duration: 4,
      tracks: [
        {
          volume: 80,
          samples: [
            {
              timestamp: 1,
              signalIndex: 7,
              speed: 1,
              repeatCount: 1,
              startCrop: 0,
              stopCrop: 0,
              maxDuration: 2,
              spatKeyframes: [{ timestamp: 0, weights: [5, 6] }],
              volumeKeyframes: [{ timestamp: 0.5, volume: 40 }],
            },
          ],
        },
      ],
    } as unknown as Pattern;
    h.run(loadPattern(pattern, new Map([[7, { name: 'Seven', duration: 2 }]])));
    const [loaded] = h.samples();
    expect(loaded).toMatchObject({ origin: 1, name: 'Seven', duration: 2, track: 0, waypoints: [{ timestamp: 0.5, volume: 40 }] });
    expect(loaded.keys[0].volumes).toEqual([{ volume: 5, index: 0 }, { volume: 6, index: 1 }]);
    expect([h.samples(), loaded, loaded.keys[0], loaded.keys[0].volumes[1], loaded.waypoints[0]].every(Object.isFrozen)).toBe(true);
    h.run(act(h).addSampleKey({ sampleId: loaded.id, timestamp: 1, id: 'k-new' }));
    expect(h.samples()[0].keys.map((k) => k.id)).toContain('k-new');
    // The loaded lists are not frozen, and the edit made a new one: the loaded one is as it was.
    expect(loaded.keys).toHaveLength(1);
    h.undo();
    expect(h.samples()).toEqual([loaded]);
    h.undo();
    expect(h.samples()).toEqual(before);
    // The state the open replaced comes back itself, as the history held it: nothing copied.
    expect(h.samples()).toBe(before);
    h.redo();
    expect(h.samples()).toHaveLength(1);
    expect(h.samples()[0]).toMatchObject({ origin: 1, name: 'Seven' });
  });

  it('loadPattern gives each key the volumes of its file, whatever their form, and an edit of one key leaves the others', () => {
    const h = seeded();
    const weights = [5, 2.5, 300, 5, 0, -1];
    const loadedSample = (timestamp: number) => ({
      timestamp, signalIndex: 7, speed: 1, repeatCount: 1, startCrop: 0, stopCrop: 0, maxDuration: 2,
      spatKeyframes: [{ timestamp: 0, weights }], volumeKeyframes: [],
    });
    const pattern = { duration: 8, tracks: [{ volume: 80, samples: [loadedSample(0), loadedSample(3)] }] } as unknown as Pattern;
    h.run(loadPattern(pattern, new Map([[7, { name: 'Seven', duration: 2 }]])));
    const expected = weights.map((volume, index) => ({ volume, index }));
    const [first, second] = h.samples();
    expect(first.keys[0].volumes).toEqual(expected);
    expect(second.keys[0].volumes).toEqual(expected);
    expect(Object.is(first.keys[0].volumes[4].volume, 0)).toBe(true);
    h.run(act(h).updateKey({ sampleId: first.id, id: first.keys[0].id, volumes: uniformVolumes(30), timestamp: 0 }));
    expect(h.samples()[0].keys[0].volumes.every((v) => v.volume === 30)).toBe(true);
    expect(h.samples()[1].keys[0].volumes).toEqual(expected);
    h.undo();
    expect(h.samples()[0].keys[0].volumes).toEqual(expected);
  });

  it('reset empties the document and undo brings it back', () => {
    const h = seeded();
    const [samples, rows] = [h.samples(), h.rows()];
    h.run(reset(samples, rows));
    expect(h.samples()).toEqual([]);
    expect(h.rows().map((r) => r.name)).toEqual(['Haptic 1', 'Haptic 2']);
    h.undo();
    expect(h.samples()).toEqual(samples);
    expect(h.rows()).toEqual(rows);
  });
});
