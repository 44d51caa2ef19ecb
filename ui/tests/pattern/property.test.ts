// Random edits, then the pattern built for saving must pass the loader's checks and the
// reader's types, so that every file the program writes opens again.
import { describe, expect, it } from 'vitest';
import { addSample } from '$lib/document/actions';
import { uniformVolumes } from '$lib/model/actuators';
import { basePalette } from '$lib/model/palette';
import type { TimelineSample } from '$lib/model/types';
import { buildPattern } from '$lib/pattern/build';
import type { Pattern } from '$lib/pattern/record';
import { unsendable } from '$lib/pattern/sendable';
import { harness } from '../document/harness';

const f = Math.fround;

/** The loader's sample rules, in 32-bit arithmetic as the back end does them. */
function loaderRefusal(pattern: Pattern, durationOf: (index: number) => number): string | undefined {
  for (const track of pattern.tracks) {
    for (const d of track.samples) {
      const i = d.signalIndex;
      if (i > 203) return `Index unknown ${i}`;
      const speed = f(d.speed);
      if (speed <= f(0.01) || speed >= f(100)) return `Speed ${speed} for ${i}`;
      const duration = f(durationOf(i));
      const [start, stop] = [f(d.startCrop), f(d.stopCrop)];
      if (stop > f(duration + f(0.001))) return `StopCrop ${stop} > ${duration}`;
      if (start > duration) return `StartCrop ${start} > ${duration}`;
      const end = stop > f(0.001) ? stop : duration;
      if (start > end) return `StartCrop ${start} > StopCrop ${end}`;
      const limit = d.repeatCount !== 0 ? f(f(f(d.repeatCount) * f(end - start)) + f(0.001)) : Infinity;
      const timeOk = (t: number) => f(t) >= 0 && f(t) <= limit;
      if (!d.spatKeyframes.every((k) => timeOk(k.timestamp) && k.weights.every((w) => w <= 250))) return `keys of ${i}`;
      if (!d.volumeKeyframes.every((v) => timeOk(v.timestamp) && v.volume <= 250)) return `volume keys of ${i}`;
    }
  }
  return undefined;
}

function random(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = <T>(list: readonly T[]): T | undefined => list[Math.floor(next() * list.length)];
  const wild = (scale: number) => pick([0, -1, NaN, Infinity, 1e6, scale * next(), scale * next(), scale * next() - scale / 4])!;
  return { next, pick, wild };
}

const catalogue = Array.from({ length: 204 }, (_, i) => f(0.05 + ((i * 37) % 100) / 20));

function step(h: ReturnType<typeof harness>, r: ReturnType<typeof random>, n: number): void {
  const s = r.pick(h.samples()) as TimelineSample | undefined;
  const row = r.pick(h.rows())!;
  const k = s && r.pick(s.keys);
  const w = s && r.pick(s.waypoints);
  const a = h.doc.samples.actions as unknown as Record<string, (...x: unknown[]) => never>;
  const t = h.doc.tracks.actions as unknown as Record<string, (...x: unknown[]) => never>;
  const choices: (() => void)[] = [
    () => {
      const index = Math.floor(r.next() * 204);
      const dropped = { duration: catalogue[index], origin: r.next() * 20, signalIndex: index, name: 'x', id: `d${n}`,
        repeatCount: 1, speed: 1, startCrop: 0, stopCrop: 0, waypoints: [], keys: [{ id: `dk${n}`, timestamp: 0, volumes: uniformVolumes(100) }], track: row.id };
      h.run(addSample(row.id, dropped));
    },
    () => h.run(t.addTrack()),
    () => h.run(t.removeTrack(row.id)),
    () => h.run(t.updateTrackVolume(row.id, r.wild(100))),
    () => h.run(t.updateSolo(row.id)),
    () => h.run(t.muteUpdate(row.id)),
    () => h.undo(),
    () => h.redo(),
  ];
  if (s) {
    choices.push(
      () => h.run(a.moveSamples([s.id], r.wild(10), Math.floor(r.next() * 3) - 1)),
      () => h.run(a.updateSpeed({ speed: r.wild(5), id: s.id })),
      () => h.run(a.updateRepeatCount(r.wild(400), s.id)),
      () => h.run(a.cropSample(s.id, 'end', r.wild(s.duration * 1.5), s.origin)),
      () => h.run(a.cropSample(s.id, 'start', r.wild(s.duration * 1.5), s.origin + r.next())),
      () => h.run(a.addSampleKey({ sampleId: s.id, timestamp: r.wild(s.duration * 3), id: `k${n}` })),
      () => h.run(a.addWaypoint(s.origin + r.wild(s.duration * 3), s.id, r.wild(150), `w${n}`)),
      () => h.run(a.loopSample(s.id)),
      () => h.run(a.deleteLoop(s.id)),
      () => h.run(a.deleteEnvelope(s.id)),
      () => h.run(a.deleteKeyframes(s.id)),
      () => h.run(a.pasteSamples([{ ...s, origin: r.next() * 30 }])),
      () => h.run(a.removeSamples([s.id])),
    );
  }
  if (s && k) {
    choices.push(
      () => h.run(a.updateKey({ sampleId: s.id, id: k.id, volumes: uniformVolumes(r.wild(300)), timestamp: r.wild(s.duration * 4) })),
      () => h.run(a.removeKey(s.id, k.id)),
    );
  }
  if (s && w) {
    choices.push(
      () => h.run(a.updateWaypoints([{ id: w.id, timestamp: r.wild(s.duration * 4), volume: r.wild(300) }], s.id)),
      () => h.run(a.deleteWaypoints([w.id])),
    );
  }
  r.pick(choices)!();
}

describe('every saved pattern reopens', () => {
  it('passes the loader after random edits', { timeout: 30000 }, () => {
    for (let seed = 1; seed <= 300; seed++) {
      const h = harness();
      const r = random(seed);
      for (let n = 0; n < 60; n++) {
        step(h, r, n);
        const saved = buildPattern(h.rows(), h.samples(), 'a.opn', false, basePalette);
        const played = buildPattern(h.rows(), h.samples(), undefined, true, basePalette);
        const problem = unsendable(saved) ?? unsendable(played) ?? loaderRefusal(saved, (i) => catalogue[i]);
        if (problem) expect.fail(`seed ${seed}, step ${n}: ${problem}`);
      }
    }
  });
});
