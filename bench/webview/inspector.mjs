// The web view's own records of its work, read through WebKitGTK's remote inspector: the
// program is started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT (inside the benchmark's
// private network only), its page is found in the server's list and spoken to over a
// WebSocket in the inspector's protocol. Its Timeline records the style recalculations,
// layouts, paints and script of every frame; `breakdown` sums them between two marks the page
// leaves with console.timeStamp.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The WebSocket address of the page at an address starting with `prefix` that the inspector
 * server at `port` lists, once it lists one (a view shows a blank page before its own).
 */
async function pageSocket(port, prefix, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const html = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      for (const row of html.split('<tr>')) {
        const url = /class="targeturl">([^<]*)</.exec(row)?.[1] ?? '';
        const socket = /socket\/\d+\/\d+\/WebPage/.exec(row);
        if (socket && url.startsWith(prefix)) return `ws://127.0.0.1:${port}/${socket[0]}`;
      }
    } catch {
      // not listening yet
    }
    if (Date.now() > end) throw new Error(`the inspector on port ${port} lists no page`);
    await sleep(100);
  }
}

/**
 * Connects to the page at an address starting with `prefix`: gives {call(method, params),
 * evaluate(expression), records, close()}. The page's own protocol is reached through its
 * target; `records` gathers every Timeline record, `events` every other event.
 */
export async function inspectPage(port, prefix) {
  const ws = new WebSocket(await pageSocket(port, prefix));
  await new Promise((resolve, reject) => {
    ws.onopen = resolve;
    ws.onerror = () => reject(new Error('the inspector socket did not open'));
  });
  let id = 0;
  let target;
  let targetFound;
  const targetReady = new Promise((r) => (targetFound = r));
  const pending = new Map();
  const records = [];
  // Every other event of the page's domains (ScriptProfiler, Heap, ...), as it came.
  const events = [];
  const settle = (m) => {
    pending.get(m.id)?.(m);
    pending.delete(m.id);
  };
  const receive = (m) => {
    if (m.method === 'Timeline.eventRecorded') records.push(m.params.record);
    else if (m.id !== undefined) settle(m);
    else if (m.method) events.push(m);
  };
  ws.onmessage = (event) => {
    const m = JSON.parse(String(event.data));
    if (m.method === 'Target.targetCreated' && m.params.targetInfo.type === 'page') {
      target = m.params.targetInfo.targetId;
      targetFound();
    } else if (m.method === 'Target.dispatchMessageFromTarget') receive(JSON.parse(m.params.message));
    else receive(m);
  };
  const timer = setTimeout(() => targetFound(), 3000);
  await targetReady;
  clearTimeout(timer);
  const call = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const inner = ++id;
      pending.set(inner, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
      const message = JSON.stringify({ id: inner, method, params });
      ws.send(target ? JSON.stringify({ id: ++id, method: 'Target.sendMessageToTarget', params: { targetId: target, message } }) : message);
    });
  // The value of an expression, awaited when it is a promise.
  const evaluate = async (expression) => {
    let r = await call('Runtime.evaluate', { expression, returnByValue: false });
    if (!r.wasThrown && r.result.subtype !== 'error' && r.result.className === 'Promise') {
      r = await call('Runtime.awaitPromise', { promiseObjectId: r.result.objectId, returnByValue: true });
    } else if (!r.wasThrown && r.result.objectId) {
      r = await call('Runtime.callFunctionOn', { objectId: r.result.objectId, functionDeclaration: 'function () { return this; }', returnByValue: true });
    }
    if (r.wasThrown) throw new Error(`in the page: ${r.result?.description ?? JSON.stringify(r.result)}`);
    return r.result?.value;
  };
  return { call, evaluate, records, events, close: () => ws.close() };
}

// The kinds of work a record's own time (its time less its children's) is counted under.
const KIND = {
  RecalculateStyles: 'style',
  Layout: 'layout',
  Paint: 'paint',
  Composite: 'paint',
  EvaluateScript: 'script',
  FunctionCall: 'script',
  EventDispatch: 'script',
  TimerFire: 'script',
  FireAnimationFrame: 'script',
  ObserverCallback: 'script',
  ProbeSample: 'script',
};

/** Every record with its children, flattened. */
export function* walk(list) {
  for (const r of list) {
    yield r;
    if (r.children?.length) yield* walk(r.children);
  }
}

/**
 * The records by kind (how many of each), and the areas laid out (by their root) and painted
 * (by their clip), each as "Layout WxH at X,Y" with how many times it was.
 */
export function kindsAndAreas(records) {
  const kinds = {};
  const areas = {};
  for (const r of walk(records)) {
    const k = (kinds[r.type] ??= { count: 0 });
    k.count += 1;
    const q = r.type === 'Layout' ? r.data?.root : r.type === 'Paint' ? r.data?.clip : undefined;
    if (q?.length === 8) {
      const key = `${r.type} ${Math.round(Math.abs(q[2] - q[0]))}x${Math.round(Math.abs(q[5] - q[3]))} at ${Math.round(q[0])},${Math.round(q[1])}`;
      areas[key] = (areas[key] ?? 0) + 1;
    }
  }
  return { kinds, areas };
}

const quadArea = (q) => (q?.length === 8 ? Math.abs((q[2] - q[0]) * (q[5] - q[3])) : 0);

/**
 * What the records hold from the timestamp mark `from` to the mark `to`: the milliseconds of
 * style, layout, paint and script (each record counted for its own time, less its children's),
 * the number of style recalculations and layouts, the largest area laid out from one root and
 * the area painted, in CSS pixels.
 */
export function breakdown(records, from, to) {
  const all = [...walk(records)];
  const at = (message) => all.find((r) => r.type === 'TimeStamp' && r.data?.message === message);
  const [begin, end] = [at(from), at(to)];
  if (!begin || !end) return undefined;
  // Records arrive in the order they end; the marks' own places bound the step where the
  // records carry no times.
  const [first, last] = [all.indexOf(begin), all.indexOf(end)];
  const sums = { style: 0, layout: 0, paint: 0, script: 0, style_count: 0, layout_count: 0, layout_root_px: 0, paint_px: 0 };
  const span = (r) => (r.endTime ?? r.startTime) - r.startTime;
  const own = (r) => span(r) - (r.children ?? []).reduce((t, c) => t + span(c), 0);
  for (const [i, r] of all.entries()) {
    const kind = KIND[r.type];
    if (!kind || i < first || i > last) continue;
    sums[kind] += Math.max(0, own(r)) * 1000;
    if (kind === 'style' || kind === 'layout') sums[`${kind}_count`] += 1;
    if (r.type === 'Layout') sums.layout_root_px = Math.max(sums.layout_root_px, quadArea(r.data?.root));
    if (r.type === 'Paint') sums.paint_px += quadArea(r.data?.clip);
  }
  return sums;
}

/**
 * The left edge, in CSS pixels, of every area painted from the timestamp mark `from` to the
 * mark `to` (undefined when a mark is missing).
 */
export function paintLefts(records, from, to) {
  const all = [...walk(records)];
  const at = (message) => all.findIndex((r) => r.type === 'TimeStamp' && r.data?.message === message);
  const [first, last] = [at(from), at(to)];
  if (first < 0 || last < 0) return undefined;
  return all.slice(first, last + 1).filter((r) => r.type === 'Paint' && r.data?.clip?.length === 8).map((r) => Math.min(r.data.clip[0], r.data.clip[6]));
}

/**
 * Waits until the page has painted nothing for `quietMs` (at most `limitMs`), read from the
 * Timeline's Paint records; the records of the wait are dropped. After a pattern opens, the web
 * view's overlay scrollbars of the rows and the library show, stay for a while and then fade
 * out, painting strips of both edges every frame for about two seconds; a step measured then
 * paints the box around them and the lanes. The quiet has to outlast the scrollbars' stay.
 */
export async function settle(page, quietMs = 2500, limitMs = 20000) {
  const from = page.records.length;
  const paints = () => [...walk(page.records.slice(from))].filter((r) => r.type === 'Paint').length;
  await page.call('Timeline.enable').catch(() => {});
  await page.call('Timeline.start', { maxCallStackDepth: 0 });
  const end = Date.now() + limitMs;
  let seen = paints();
  let since = Date.now();
  while (Date.now() < end && Date.now() - since < quietMs) {
    await sleep(100);
    const n = paints();
    if (n !== seen) [seen, since] = [n, Date.now()];
  }
  await page.call('Timeline.stop');
  await sleep(100);
  page.records.splice(from);
}

/**
 * The `top` functions with the most of the script profiler's samples, own (the sample's
 * innermost frame) and inclusive (a function counted once per sample it is on): {self, inclusive},
 * each a list of [name, samples], most first.
 */
export function busiestFunctions(samples, top) {
  const frameName = (f) => `${f.name || '(anonymous)'} ${String(f.url ?? '').split('/').pop()}:${f.line}:${f.column}`;
  const self = new Map();
  const incl = new Map();
  for (const s of samples) {
    const frames = s.stackFrames ?? [];
    if (frames.length === 0) continue;
    const t = frameName(frames[0]);
    self.set(t, (self.get(t) ?? 0) + 1);
    for (const f of new Set(frames.map(frameName))) incl.set(f, (incl.get(f) ?? 0) + 1);
  }
  const sorted = (m) => [...m].sort((x, y) => y[1] - x[1]).slice(0, top);
  return { self: sorted(self), inclusive: sorted(incl) };
}
