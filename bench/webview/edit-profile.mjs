// Where an edit's frame goes at QS_BENCH_SIZES samples (2,000): the signed-in editor holds the
// playhead benchmarks' pattern; the last track's mute button is pressed, then Ctrl+Z is pressed,
// each from a script, under the web view's Timeline. Prints for each the records by kind, the
// areas laid out (by root) and painted (by clip). Not one of make bench's: a tool for finding
// what an edit's repaint holds Space behind (bench-play-loop).
import { signedInEditor } from './signed-in-editor.mjs';
import { patternFile } from './playhead-pattern.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const walk = function* (list) {
  for (const r of list) {
    yield r;
    if (r.children?.length) yield* walk(r.children);
  }
};

const page = await signedInEditor();
try {
  await page.open(patternFile(n), 20);
  const { inspector } = page;
  await inspector.call('Timeline.enable').catch(() => {});
  const actions = {
    mute: `async () => [...document.querySelectorAll('[data-testid="track-mute"]')].at(-1).click()`,
    undo: `async () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true }))`,
  };
  for (const [name, action] of Object.entries(actions)) {
    await sleep(1500);
    const from = inspector.records.length;
    await inspector.call('Timeline.start', { maxCallStackDepth: 0 });
    await page.run(action);
    await sleep(500);
    await inspector.call('Timeline.stop');
    await sleep(300);
    const kinds = {};
    const areas = {};
    const span = (r) => ((r.endTime ?? r.startTime) - r.startTime) * 1000;
    for (const r of walk(inspector.records.slice(from))) {
      const k = (kinds[r.type] ??= { count: 0, ms: 0 });
      k.count += 1;
      k.ms += span(r);
      const q = r.type === 'Layout' ? r.data?.root : r.type === 'Paint' ? r.data?.clip : undefined;
      if (q?.length === 8) {
        const key = `${r.type} ${Math.round(Math.abs(q[2] - q[0]))}x${Math.round(Math.abs(q[5] - q[3]))} at ${Math.round(q[0])},${Math.round(q[1])}`;
        areas[key] = (areas[key] ?? 0) + 1;
      }
    }
    console.log(`== ${name}`);
    console.table(Object.fromEntries(Object.entries(kinds).map(([k, v]) => [k, { count: v.count, ms: Math.round(v.ms * 10) / 10 }])));
    console.table(Object.entries(areas).sort((a, b) => b[1] - a[1]).slice(0, 15));
  }
} finally {
  await page.stop();
}
