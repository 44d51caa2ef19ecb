// Random edits, then the pattern built for saving must be one the page sends and the back end
// takes: read as the command's argument, written as saving writes it and passed by the loader's
// checks, so that every file the program writes opens again. The back end's answers come from
// the built qs-pattern tool (QS_BUILD_DIR, else build/dev), the catalogue from qs-invoke.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { addSample } from '$lib/document/actions';
import type { EffectCategory } from '$lib/model/effects';
import { uniformVolumes } from '$lib/model/actuators';
import { basePalette } from '$lib/model/palette';
import type { TimelineSample } from '$lib/model/types';
import { buildPattern } from '$lib/pattern/build';
import type { Pattern } from '$lib/model/record';
import { unsendable } from '$lib/pattern/sendable';
import { GET_CATEGORIES } from '$lib/plugins/library';
import { harness } from '../document/harness';

const buildDir = process.env.QS_BUILD_DIR ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../build/dev');
const tool = (name: string) => path.join(buildDir, 'tools', name);
const missing = ['qs-pattern', 'qs-invoke'].filter((name) => !existsSync(tool(name)));
if (missing.length > 0) {
  console.warn(`skipping the back-end pattern checks: ${missing.map(tool).join(', ')} not built (make build, or set QS_BUILD_DIR)`);
}

function run(name: string, args: string[], input?: string): string {
  const home = mkdtempSync(path.join(tmpdir(), 'qs-property-'));
  try {
    const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: home, XDG_DATA_HOME: home, XDG_CACHE_HOME: home, XDG_STATE_HOME: home };
    const done = spawnSync(tool(name), args, { input, encoding: 'utf8', env, maxBuffer: 1 << 28 });
    if (done.status !== 0) throw new Error(`${name} ${args.join(' ')}: status ${done.status}: ${done.stderr}`);
    return done.stdout;
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

/** Each signal's duration, as the library answers it. */
function catalogueDurations(): number[] {
  const line = run('qs-invoke', [GET_CATEGORIES]).split('\n').find((l) => l.startsWith('{'))!;
  const categories = (JSON.parse(line) as { ok: EffectCategory[] }).ok;
  const durations: number[] = [];
  for (const c of categories) for (const e of c.effects) durations[e.signalIndex] = e.duration;
  return durations;
}

/** The back end's answer to each pattern sent with its command: "ok" or the refusal. */
function backEndAnswers(sent: { command: 'save_file' | 'play'; pattern: Pattern }[]): string[] {
  // The bridge sends arguments as JSON text.
  const input = sent.map((s) => JSON.stringify(s)).join('\n') + '\n';
  return run('qs-pattern', ['sent'], input).split('\n').slice(0, sent.length);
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

let catalogue: number[] = [];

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

describe.skipIf(missing.length > 0)('every saved pattern reopens', () => {
  beforeAll(() => {
    catalogue = catalogueDurations();
    expect(catalogue).toHaveLength(204);
  });

  it('passes the loader after random edits', { timeout: 120000 }, () => {
    for (let seed = 1; seed <= 300; seed++) {
      const h = harness();
      const r = random(seed);
      const sent: { command: 'save_file' | 'play'; pattern: Pattern }[] = [];
      for (let n = 0; n < 60; n++) {
        step(h, r, n);
        const saved = buildPattern(h.rows(), h.samples(), 'a.opn', false, basePalette);
        const played = buildPattern(h.rows(), h.samples(), undefined, true, basePalette);
        const problem = unsendable(saved) ?? unsendable(played);
        if (problem) expect.fail(`seed ${seed}, step ${n}: ${problem}`);
        sent.push({ command: 'save_file', pattern: saved }, { command: 'play', pattern: played });
      }
      const answers = backEndAnswers(sent);
      const refused = answers.findIndex((a) => a !== 'ok');
      if (refused >= 0) expect.fail(`seed ${seed}, step ${Math.floor(refused / 2)}, ${sent[refused].command}: ${answers[refused]}`);
    }
  });
});
