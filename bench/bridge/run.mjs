// Times the bridge from the page of the real web view and prints JSON:
// 1000 sequential invokes (median and p99 round trip) and the delivery of a
// 65,536-element answer. Goals: median at most 0.3 ms, p99 at most 2 ms.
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
      done({ sync_invoke: sync, async_invoke: async_, answer_65536: stats(big) });
    })().catch((e) => done({ error: String(e) }));
  `);
  const goals = { median_ms: 0.3, p99_ms: 2 };
  result.goals = goals;
  result.goals_met = result.sync_invoke.median_ms <= goals.median_ms && result.sync_invoke.p99_ms <= goals.p99_ms;
  console.log(JSON.stringify({ benchmark: 'bridge', ...result }, null, 2));
} finally {
  await app.stop();
}
