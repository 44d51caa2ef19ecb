// Where an open's time goes in the page: the signed-in editor, driven through the web view's
// remote inspector (inside the run's private network, as traced-app.mjs says), opens the
// benchmark's pattern of QS_BENCH_SIZES samples (2,000) once to warm up, then once more with the
// inspector's script profiler, Timeline and garbage collections recorded. Prints, for each step
// between the page's open marks, the functions taking the most samples (own and inclusive), the
// Timeline's style, layout and paint, and the collections with their time. With
// QS_BENCH_PROFILE=0 it records nothing and gives the page's marks of five opens.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { patternFile } from './pattern.mjs';
import { busiestFunctions } from '../webview/inspector.mjs';
import { signedInEditor } from '../webview/signed-in-editor.mjs';
import { runFolder } from '../../tests/e2e/lib/temp.js';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { until } = await e2e('editor.js');

const bin = process.env.QS_BENCH_BIN;
const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const top = Number(process.env.QS_BENCH_TOP ?? 25);
// QS_BENCH_PROFILE=0: no profiler, only the page's marks of a few opens.
const profiling = process.env.QS_BENCH_PROFILE !== '0';
const durations = JSON.parse(execFileSync(path.join(bin, 'bench-open-steps'), ['--durations'], { encoding: 'utf8' }));
const work = runFolder('qs-bench-profile-');
const files = ['A', 'B'].map((name) => {
  const file = path.join(work, `open-${n}-${name}.opn`);
  writeFileSync(file, patternFile(n, `Open ${name}`, durations));
  return file;
});

// Each of the page's marks also leaves a Timeline time stamp, to find the steps in the records.
const MARKS_TO_TIMELINE = `async () => {
  performance.clearMarks();
  if (!window.__profileMarks) {
    const mark = performance.mark.bind(performance);
    performance.mark = (name, ...rest) => { console.timeStamp(name); return mark(name, ...rest); };
    window.__profileMarks = true;
  }
  return true;
}`;
// The page's marks, in milliseconds from the file's choice.
const MARKS = `async () => {
  const all = performance.getEntriesByType('mark');
  const start = all.find((m) => m.name === 'open:chosen')?.startTime ?? 0;
  return all.map((m) => [m.name, Math.round((m.startTime - start) * 10) / 10]);
}`;
const PAINTED = `async () => performance.getEntriesByName('open:painted').length > 0`;

const app = await signedInEditor();
try {
  const open = async (file) => {
    await app.run(MARKS_TO_TIMELINE);
    app.answer(`open:${file}`);
    await app.menu('file', 'Open File');
    await app.until(PAINTED, 'the open painted', 120000);
  };
  for (const file of [files[1], files[0], files[1]]) await open(file);
  const { inspector } = app;
  if (!profiling) {
    // The page's marks alone, of a few opens with nothing recorded.
    const runs = [];
    for (let r = 0; r < 5; r++) {
      await open(files[r % 2]);
      runs.push(Object.fromEntries(await app.run(MARKS)));
      await new Promise((r) => setTimeout(r, 300));
    }
    console.log(JSON.stringify({ size: n, page_marks: runs }, null, 1));
  } else {
    await inspector.call('Heap.enable').catch(() => {});
    await inspector.call('ScriptProfiler.startTracking', { includeSamples: true });
    await inspector.call('Timeline.start', { maxCallStackDepth: 0 });
    await open(files[0]);
    // The page's marks of the profiled open, in milliseconds from the file's choice.
    const marks = await app.run(MARKS);
    await new Promise((r) => setTimeout(r, 300));
    await inspector.call('Timeline.stop');
    await inspector.call('ScriptProfiler.stopTracking');
    await until(async () => inspector.events.some((e) => e.method === 'ScriptProfiler.trackingComplete'), 'the profile', 30000);
    if (process.env.QS_BENCH_RECORDS) {
      writeFileSync(`${process.env.QS_BENCH_RECORDS}-records.json`, JSON.stringify(inspector.records));
      writeFileSync(`${process.env.QS_BENCH_RECORDS}-events.json`, JSON.stringify(inspector.events));
    }
    console.log(JSON.stringify({ page_marks: Object.fromEntries(marks), ...summary(inspector.records, inspector.events) }, null, 1));
  }
} finally {
  await app.stop();
}

function* walk(list) {
  for (const r of list) {
    yield r;
    if (r.children?.length) yield* walk(r.children);
  }
}

// Samples, render records and collections in one span: the functions with the most samples
// (busiestFunctions), the render records' milliseconds.
function span(samples, records, gcs) {
  const RENDER = ['RecalculateStyles', 'Layout', 'Paint', 'Composite'];
  const kinds = {};
  for (const r of records) if (RENDER.includes(r.type)) kinds[r.type] = (kinds[r.type] ?? 0) + (r.endTime - r.startTime) * 1000;
  return {
    samples: samples.length,
    gc: { count: gcs.length, ms: Math.round(gcs.reduce((t, g) => t + (g.endTime - g.startTime) * 1000, 0)), kinds: gcs.map((g) => g.type) },
    render_ms: Object.fromEntries(Object.entries(kinds).map(([k, v]) => [k, Math.round(v)])),
    render_records: Object.fromEntries(RENDER.map((k) => [k, records.filter((r) => r.type === k).length])),
    ...busiestFunctions(samples, top),
  };
}

// The whole recording, and each step between the open's marks when the records carry times
// (this web view's may give every record and sample the time 0: then only the whole is told).
function summary(records, events) {
  const all = [...walk(records)];
  const stamp = (name) => all.find((r) => r.type === 'TimeStamp' && r.data?.message === name)?.startTime;
  const marks = ['open:chosen', 'open:answered', 'open:stored', 'open:painted'].map((m) => [m, stamp(m)]);
  const samples = events.find((e) => e.method === 'ScriptProfiler.trackingComplete')?.params.samples?.stackTraces ?? [];
  const gcs = events.filter((e) => e.method === 'Heap.garbageCollected').map((e) => e.params.collection);
  const timed = marks.every(([, t]) => t !== undefined) && marks[3][1] > marks[0][1];
  const steps = {};
  for (let i = 0; timed && i + 1 < marks.length; i++) {
    const [[from, a], [to, b]] = [marks[i], marks[i + 1]];
    const within = (t) => t >= a && t < b;
    steps[`${from} -> ${to}`] = {
      ms: Math.round((b - a) * 1000),
      ...span(samples.filter((s) => within(s.timestamp)), all.filter((r) => within(r.startTime)), gcs.filter((g) => within(g.startTime))),
    };
  }
  return { size: n, records_carry_times: timed, whole: span(samples, all, gcs), steps };
}
