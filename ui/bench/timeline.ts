// The timeline with a generated pattern of N samples on 20 tracks (N from "?n="), timed from
// the page: opening to the blocks drawn, zoom, pan and vertical-scroll steps (the work of the
// event and of the frame that shows it), at the first zoom and with the whole pattern in view,
// and the playhead's frame interval while the play
// position moves. Marks "pss:..." let the viewer note the memory of all its processes.
import '../src/app.css';
import { flushSync, mount, tick } from 'svelte';
import Timeline from '../src/components/timeline/Timeline.svelte';
import { setTransport, type Transport } from '$lib/bridge';
import { paletteAt, trackPalette } from '$lib/model/palette';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { currentTracker, patternEnd, viewEnd, viewStart } from '$lib/session';
import { readStore } from '$lib/store/contract';
import { playbackTime, playing } from '$lib/playing/playback';

const TRACKS = 20;
const DURATION = 0.5;
const PITCH = 0.75;
const VALUES = DURATION * 2000;

const n = Number(new URLSearchParams(location.search).get('n') ?? '20');
const post = (text: string) => (window as unknown as { webkit: { messageHandlers: { bench: { postMessage(t: string): void } } } }).webkit.messageHandlers.bench.postMessage(text);

// Signal values as the library would answer them: a deterministic wave per signal.
const fake: Transport = {
  invoke: async (name, args) => {
    if (name !== 'plugin:library|get_effect_data') return undefined;
    const index = (args as { signalIndex: number }).signalIndex;
    return { data: Array.from({ length: VALUES }, (_, i) => (i * (index + 3) * 7 + ((i >> 4) * 31)) & 255) };
  },
  listen: () => 0,
  unlisten: () => {},
  emit: () => {},
};
setTransport(fake);

function rows(): TrackRow[] {
  const list = Array.from({ length: TRACKS }, (_, id) => ({
    id, name: `track ${id}`, volume: 100, muted: false, solo: false, shallow: false, lock: false, color: paletteAt(trackPalette, id),
  }));
  return [...list, { ...list[0], id: TRACKS, name: '', shallow: true, color: paletteAt(trackPalette, TRACKS) }];
}

function samples(): TimelineSample[] {
  return Array.from({ length: n }, (_, i) => {
    const track = i % TRACKS;
    const slot = Math.floor(i / TRACKS);
    return {
      duration: DURATION, origin: slot * PITCH, signalIndex: i % 204, name: `signal ${i % 204}`, id: `s${i}`, repeatCount: 1, speed: 1,
      startCrop: 0, stopCrop: 0, track,
      waypoints: [{ id: `w${i}a`, timestamp: 0, volume: 100 }, { id: `w${i}b`, timestamp: DURATION, volume: 50 }],
      keys: [{ id: `k${i}`, timestamp: 0, volumes: Array.from({ length: 20 }, (_, index) => ({ index, volume: 50 })) }],
    };
  });
}

const frame = () => new Promise<number>((r) => requestAnimationFrame(r));
const afterFrame = () => new Promise<void>((r) => setTimeout(r, 0));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const settle = async () => {
  for (let i = 0; i < 10; i++) await frame();
};

// The cost of one step: the action taken in a task of its own, as an input event is, with the
// updates it causes (`script`), plus the work of the next frame, which shows it (the canvases
// painted in its animation-frame callbacks, then style, layout and paint). The wait between
// the event and that frame is left out: it depends on when in the frame the event came.
async function step(action: () => void): Promise<{ total: number; script: number }> {
  await frame();
  await afterFrame();
  let frameStart = 0;
  // Asked before the action, so it runs first in the frame that shows the step.
  const shown = new Promise<void>((r) => requestAnimationFrame(() => ((frameStart = performance.now()), r())));
  const t0 = performance.now();
  action();
  flushSync();
  const script = performance.now() - t0;
  await shown;
  await afterFrame();
  return { total: script + performance.now() - frameStart, script };
}

async function steps(count: number, action: (i: number) => void): Promise<{ ms: number; script_ms: number }> {
  const times: { total: number; script: number }[] = [];
  for (let i = 0; i < count; i++) times.push(await step(() => action(i)));
  return { ms: median(times.map((t) => t.total)), script_ms: median(times.map((t) => t.script)) };
}

function wheel(target: Element, init: WheelEventInit) {
  const box = target.getBoundingClientRect();
  target.dispatchEvent(new WheelEvent('wheel', { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + 40, ...init }));
}

async function run() {
  const host = document.getElementById('bench')!;
  host.style.width = '1600px';
  host.style.height = '720px';
  await settle();
  post('pss:empty');
  const t0 = performance.now();
  const tracker = readStore(currentTracker);
  tracker.stores.get('tracks')!.set(rows());
  tracker.stores.get('samples')!.set(samples());
  mount(Timeline, { target: host });
  await tick();
  await frame();
  await afterFrame();
  const open = performance.now() - t0;
  await settle();
  post(`pss:editor`);

  const lanes = document.querySelector('[data-testid="lanes"]')!;
  const body = document.querySelector('[data-testid="timeline-body"]') as HTMLElement;
  const blocks = () => document.querySelectorAll('[data-testid="sample-block"]').length;
  const inView = blocks();
  const zoom = await steps(12, (i) => wheel(lanes, { ctrlKey: true, deltaY: i % 2 ? 100 : -100 }));
  viewStart.set(0);
  await settle();
  const pan = await steps(12, (i) => wheel(lanes, { shiftKey: true, deltaY: i < 6 ? -100 : 100 }));
  viewStart.set(0);
  await settle();
  // A pan so small that no block comes or goes: the cost of updating the blocks in view.
  const nudge = await steps(12, (i) => viewStart.set(i % 2 ? 0 : 0.002));
  viewStart.set(0);
  await settle();
  const scroll = await steps(12, (i) => (body.scrollTop = i % 2 ? 0 : 300));
  body.scrollTop = 0;
  await settle();

  // The play position arrives every 15 ms, as the playback clock sends it.
  playing.set(true);
  let at = 0;
  const clock = setInterval(() => playbackTime.set((at += 0.015)), 15);
  const stamps: number[] = [];
  const end = performance.now() + 2000;
  while (performance.now() < end) stamps.push(await frame());
  clearInterval(clock);
  playing.set(false);
  const intervals = stamps.slice(1).map((s, i) => s - stamps[i]);
  await settle();

  // Zoomed out until the whole pattern shows, then the same steps again.
  viewStart.set(0);
  for (let i = 0; i < 12 && readStore(viewEnd) < readStore(patternEnd); i++) wheel(lanes, { ctrlKey: true, deltaY: 100 });
  viewStart.set(0);
  await settle();
  const allShown = blocks();
  const zoomAll = await steps(12, (i) => wheel(lanes, { ctrlKey: true, deltaY: i % 2 ? 100 : -100 }));
  viewStart.set(0);
  await settle();
  const panAll = await steps(12, (i) => wheel(lanes, { shiftKey: true, deltaY: i < 6 ? -100 : 100 }));
  viewStart.set(0);
  await settle();
  const scrollAll = await steps(12, (i) => (body.scrollTop = i % 2 ? 0 : 300));
  body.scrollTop = 0;
  await settle();
  post('pss:all_in_view');

  post(JSON.stringify({
    samples: n, tracks: TRACKS, blocks_in_view: inView, blocks_all_in_view: allShown,
    open_to_drawn_ms: open, zoom_step: zoom, pan_step: pan, nudge_step: nudge, scroll_step: scroll, zoom_step_all_in_view: zoomAll, pan_step_all_in_view: panAll, scroll_step_all_in_view: scrollAll,
    playhead_frame_interval_ms: median(intervals), playhead_frames: intervals.length,
  }));
}

run().catch((e) => post(JSON.stringify({ error: String(e), stack: e?.stack })));
