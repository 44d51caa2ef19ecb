// The timeline benchmark: the interface's own timeline with patterns of 20, 200, 2,000 and
// 10,000 samples on 20 tracks, in the bare web view (no GPU, compositing off as the program
// runs). Each size runs in a fresh viewer, QS_BENCH_REPS times; figures are medians, and the
// goals are ratios to the 20-sample run of the same benchmark.
import path from 'node:path';
import { medianOf, out, reps, round, top, view, viteBuild } from './lib.mjs';

const sizes = (process.env.QS_BENCH_SIZES ?? '20,200,2000,10000').split(',').map(Number);
const dir = path.join(out, 'timeline-pages');
viteBuild(path.join(top, 'ui/bench/vite.config.ts'), dir);

const results = {};
for (let r = 0; r < reps; r++) {
  for (const n of sizes) {
    const run = await view(dir, `timeline.html?n=${n}`, { WEBKIT_DISABLE_COMPOSITING_MODE: '1' });
    if (run.page.error) throw new Error(run.page.error);
    (results[n] ??= []).push({ ...run.page, memory_pss_mib: run.viewer });
  }
}
const at = Object.fromEntries(Object.entries(results).map(([n, runs]) => [n, medianOf(runs)]));

// Every goal with its figure, its limit and whether it holds.
const frame = 1000 / 60;
const goals = {};
const goal = (name, figure, limit, holds) => (goals[name] = { figure: round(figure), limit: round(limit), pass: holds(figure, limit) });
const atMost = (f, l) => typeof f === 'number' && f <= l;
const atLeast = (f, l) => typeof f === 'number' && f >= l;
const steps = ['zoom_step', 'pan_step', 'scroll_step', 'zoom_step_all_in_view', 'pan_step_all_in_view', 'scroll_step_all_in_view'];
for (const n of sizes.filter((x) => at[x])) {
  for (const name of steps) goal(`${name}_${n}_within_one_frame_ms`, at[n][name]?.ms, frame, atMost);
}
for (const n of [2000, 10000].filter((x) => at[x] && at[20])) {
  for (const name of steps) goal(`${name}_${n}_vs_20_within_1_5x`, at[n][name]?.ms / at[20][name]?.ms, 1.5, atMost);
}
if (at[2000]) goal('playhead_fps_at_2000_at_least_55', 1000 / at[2000].playhead_frame_interval_ms, 55, atLeast);
if (at[10000] && at[20]) {
  goal('memory_10000_all_in_view_vs_20_within_1_3x', at[10000].memory_pss_mib.pss_mib_all_in_view / at[20].memory_pss_mib.pss_mib_all_in_view, 1.3, atMost);
}
if (at[2000] && at[20]) goal('open_2000_vs_20_within_1_5x', at[2000].open_to_drawn_ms / at[20].open_to_drawn_ms, 1.5, atMost);
console.log(JSON.stringify({ benchmark: 'timeline', runs_per_size: reps, sizes: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
