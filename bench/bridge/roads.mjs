// What each road costs to hand the page a long JSON answer, from the page of the real web
// view, for answers of about 0.1, 0.5, 1.3 and 5 MB shaped as a pattern's answer (the bench
// app's "text" command and its /bench-text/N bytes, both made once per size):
//   reply          the command's answer as the script-message reply (invoke), to its value
//   fetch_text     the same text as bytes from the asset scheme: fetch, text(), JSON.parse
//   fetch_json     fetch, Response.json()
//   fetch_buffer   fetch, arrayBuffer(), TextDecoder, JSON.parse
// and, for the fetch, the bytes' arrival alone (fetch_bytes: fetch, arrayBuffer()) and the
// page's parse alone (parse). Medians of QS_BENCH_REPS (15) per road and size, roads alternated.
import { startApp } from '../../tests/e2e/lib/app.js';

const reps = Number(process.env.QS_BENCH_REPS ?? 15);
const sizes = (process.env.QS_BENCH_SIZES ?? '100000,500000,1300000,5000000').split(',').map(Number);
const app = await startApp();
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  const result = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const [sizes, reps] = [arguments[0], arguments[1]];
    (async () => {
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      const get = (n) => fetch('/bench-text/' + n, { cache: 'no-store' });
      const roads = {
        reply: async (n) => window.__qs.invoke('plugin:bench|text', { n }),
        fetch_text: async (n) => JSON.parse(await (await get(n)).text()).ok,
        fetch_json: async (n) => (await (await get(n)).json()).ok,
        fetch_buffer: async (n) => JSON.parse(new TextDecoder().decode(await (await get(n)).arrayBuffer())).ok,
        fetch_bytes: async (n) => ({ samples: [(await (await get(n)).arrayBuffer()).byteLength] }),
      };
      const out = {};
      for (const n of sizes) {
        const times = Object.fromEntries(Object.keys(roads).map((k) => [k, []]));
        times.parse = [];
        const text = await (await get(n)).text();
        let records = 0;
        for (let r = -1; r < reps; r++) {
          for (const [name, road] of Object.entries(roads)) {
            const t0 = performance.now();
            const value = await road(n);
            const t = performance.now() - t0;
            if (name !== 'fetch_bytes') {
              if (!value || !Array.isArray(value.samples)) throw new Error(name + ': no samples');
              records = value.samples.length;
            }
            if (r >= 0) times[name].push(t);
          }
          const t0 = performance.now();
          JSON.parse(text);
          if (r >= 0) times.parse.push(performance.now() - t0);
        }
        out[n] = { bytes: text.length, records, ...Object.fromEntries(Object.entries(times).map(([k, v]) => [k + '_ms', median(v)])) };
      }
      done(out);
    })().catch((e) => done({ error: String(e) }));
  `, sizes, reps);
  if (result.error) throw new Error(result.error);
  console.log(JSON.stringify({ benchmark: 'bridge-roads', runs: reps, sizes: result }, null, 2));
} finally {
  await app.stop();
}
