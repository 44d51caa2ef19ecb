// Where a playhead position's work goes at QS_BENCH_SIZES samples (2,000): the signed-in editor
// with the simulated vest connected plays the playhead benchmark's pattern, and the web view's
// Timeline records one second of it. Prints, by kind of record, the time and count, the areas
// laid out (by root) and painted (by clip), and the busiest functions of the script profiler.
// Not one of make bench's: a tool for finding where the time goes (the inspector attached
// slows the page; bench-playhead-program measures without it).
import path from 'node:path';
import { busiestFunctions } from './inspector.mjs';
import { signedInEditor } from './signed-in-editor.mjs';
import { patternFile } from './playhead-pattern.mjs';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { until } = await e2e('editor.js');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const page = await signedInEditor({ ORV_SIM_DEVICES: '1001' });
try {
  await page.open(patternFile(n), 20);
  await page.until(`async () => / - CONNECTED\\s*$/.test(document.querySelector('[data-testid="status-button"]')?.textContent ?? '')`, 'the vest connects', 30000);
  await page.run(`async () => document.querySelector('[data-testid="transport-play"]').click()`);
  await page.until(`async () => !!document.querySelector('[data-testid="playhead"]')`, 'playing starts', 30000);
  // QS_BENCH_HIDE: a selector of elements hidden first, to see what their changes cost.
  if (process.env.QS_BENCH_HIDE) await page.run(`async (s) => document.querySelectorAll(s).forEach((e) => (e.style.display = 'none'))`, process.env.QS_BENCH_HIDE);
  await sleep(1500);
  const { inspector } = page;
  await inspector.call('Timeline.enable').catch(() => {});
  await inspector.call('ScriptProfiler.startTracking', { includeSamples: true });
  await inspector.call('Timeline.start', { maxCallStackDepth: 0 });
  await sleep(1000);
  await inspector.call('Timeline.stop');
  await inspector.call('ScriptProfiler.stopTracking');
  await until(async () => inspector.events.some((e) => e.method === 'ScriptProfiler.trackingComplete'), 'the profile', 30000);
  const walk = function* (list) {
    for (const r of list) {
      yield r;
      if (r.children?.length) yield* walk(r.children);
    }
  };
  const span = (r) => ((r.endTime ?? r.startTime) - r.startTime) * 1000;
  const own = (r) => span(r) - (r.children ?? []).reduce((t, c) => t + span(c), 0);
  const kinds = {};
  const areas = {};
  for (const r of walk(inspector.records)) {
    const k = (kinds[r.type] ??= { count: 0, own_ms: 0 });
    k.count += 1;
    k.own_ms += Math.max(0, own(r));
    const q = r.type === 'Layout' ? r.data?.root : r.type === 'Paint' ? r.data?.clip : undefined;
    if (q?.length === 8) {
      const key = `${r.type} ${Math.round(Math.abs(q[2] - q[0]))}x${Math.round(Math.abs(q[5] - q[3]))} at ${Math.round(q[0])},${Math.round(q[1])}`;
      areas[key] = (areas[key] ?? 0) + 1;
    }
  }
  console.table(Object.fromEntries(Object.entries(kinds).map(([k, v]) => [k, { count: v.count, own_ms: Math.round(v.own_ms) }])));
  console.table(Object.entries(areas).sort((a, b) => b[1] - a[1]).slice(0, 30));
  const samples = inspector.events.find((e) => e.method === 'ScriptProfiler.trackingComplete')?.params.samples?.stackTraces ?? [];
  console.log(JSON.stringify({ samples: samples.length, ...busiestFunctions(samples, 25) }, null, 1));
} finally {
  await page.stop();
}
