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

const frame = 1000 / 60;
const ratio = (n, get) => (at[n] && at[20] ? round(get(at[n]) / get(at[20])) : undefined);
const growth = {};
const goals = {};
for (const n of [2000, 10000].filter((x) => at[x])) {
  for (const name of ['zoom_step', 'pan_step', 'scroll_step']) {
    growth[`${name}_${n}_vs_20`] = ratio(n, (f) => f[name].ms);
    goals[`${name}_${n}_within_2x_of_20`] = growth[`${name}_${n}_vs_20`] <= 2;
    goals[`${name}_${n}_within_one_frame`] = at[n][name].ms <= frame;
  }
}
if (at[2000]) goals.playhead_50fps_at_2000 = 1000 / at[2000].playhead_frame_interval_ms >= 50;
if (at[10000]) {
  growth.memory_10000_all_in_view_vs_20 = round(at[10000].memory_pss_mib.pss_mib_all_in_view / at[20].memory_pss_mib.pss_mib_editor);
  goals.memory_10000_in_view_within_1_3x_of_20 = growth.memory_10000_all_in_view_vs_20 <= 1.3;
}
console.log(JSON.stringify({ benchmark: 'timeline', runs_per_size: reps, sizes: at, growth, goals }, null, 2));
