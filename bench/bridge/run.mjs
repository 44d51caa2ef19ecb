// Times the bridge from the page of the real web view and prints JSON:
// 1000 sequential invokes (median and p99 round trip) and the delivery of a
// 65,536-element answer, and the largest signal's values as the library's JSON answer against
// the same values as bytes from the asset scheme. Goals: median at most 0.3 ms, p99 at most 2 ms.
import { startApp } from '../../tests/e2e/lib/app.js';

const app = await startApp();
try {
  const result = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const stats = (xs) => {
        xs.sort((a, b) => a - b);
        const at = (q) => xs[Math.min(xs.length - 1, Math.floor(q * xs.length))];
        return { median_ms: at(0.5), p99_ms: at(0.99), max_ms: xs[xs.length - 1] };
      };
      // The page's clock ticks in whole milliseconds here, so 1000 invokes are
      // timed as 100 runs of 10: each figure is the mean of one run of 10.
      const round = async (name) => {
        for (let i = 0; i < 50; i++) await window.__qs.invoke(name, { value: i });
        const times = [];
        const start = performance.now();
        for (let run = 0; run < 100; run++) {
          const t0 = performance.now();
          for (let i = 0; i < 10; i++) await window.__qs.invoke(name, { value: i });
          times.push((performance.now() - t0) / 10);
        }
        return { mean_ms: (performance.now() - start) / 1000, ...stats(times) };
      };
      const sync = await round('plugin:bench|echo_sync');
      const async_ = await round('plugin:bench|echo_async');
      const big = [];
      for (let i = 0; i < 20; i++) {
        const t0 = performance.now();
        const a = await window.__qs.invoke('plugin:bench|array', { n: 65536 });
        if (a.length !== 65536) throw new Error('short answer');
        big.push(performance.now() - t0);
      }
      // The largest signal's values: the library's JSON answer against the same bytes from the
      // asset scheme, as the waveforms fetch them.
      const largest = 96;
      const viaCommand = [];
      const viaBytes = [];
      const viaPage = [];
      let same = true;
      for (let i = 0; i < 20; i++) {
        let t0 = performance.now();
        const json = (await window.__qs.invoke('plugin:library|get_effect_data', { signalIndex: largest })).data;
        viaCommand.push(performance.now() - t0);
        t0 = performance.now();
        const bytes = new Uint8Array(await (await fetch('/effect-data/' + largest)).arrayBuffer());
        viaBytes.push(performance.now() - t0);
        t0 = performance.now();
        const values = Array.from(new Uint8Array(await (await fetch('/effect-data/' + largest)).arrayBuffer()));
        viaPage.push(performance.now() - t0);
        same = same && values.length === json.length;
        same = same && bytes.length === json.length && json.every((v, k) => v === bytes[k]);
      }
      const effect = { values: viaCommand.length && (await window.__qs.invoke('plugin:library|get_effect_data', { signalIndex: largest })).data.length,
        command: stats(viaCommand), bytes: stats(viaBytes), page_path: stats(viaPage), same_values: same };
      // The page's clock ticks in whole milliseconds: a floor of 1 ms keeps the ratios finite.
      effect.command_vs_bytes = effect.command.median_ms / Math.max(effect.bytes.median_ms, 1);
      effect.page_path_vs_bytes = Math.max(effect.page_path.median_ms, 1) / Math.max(effect.bytes.median_ms, 1);
      done({ sync_invoke: sync, async_invoke: async_, answer_65536: stats(big), largest_effect_data: effect });
    })().catch((e) => done({ error: String(e) }));
  `);
  if (result.error) throw new Error(result.error);
  const goals = { median_ms: 0.3, p99_ms: 2 };
  result.goals = goals;
  result.goals_met = result.sync_invoke.median_ms <= goals.median_ms && result.sync_invoke.p99_ms <= goals.p99_ms;
  // The waveforms take the bytes path (fetch, then values): within 2x of the bare byte fetch.
  result.largest_effect_data.goal_page_path_within_2x_of_byte_fetch = result.largest_effect_data.page_path_vs_bytes <= 2;
  result.largest_effect_data.goal_command_within_2x_of_byte_fetch = result.largest_effect_data.command_vs_bytes <= 2;
  console.log(JSON.stringify({ benchmark: 'bridge', ...result }, null, 2));
} finally {
  await app.stop();
}
