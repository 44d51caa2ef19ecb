import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import Timeline from '../../src/components/timeline/Timeline.svelte';
import { setTransport } from '$lib/bridge';
import { dragAndDrop } from '$lib/library/dragAndDrop';
import { SelectionType } from '$lib/model/enums';
import { contextMenu } from '$lib/page/stores';
import { currentSelection, samples, tracks, viewStart, workingSamples, workingTracks, zoom as zoomStore } from '$lib/session';
import { playing } from '$lib/playing/playback';
import { EditMode, editMode } from '$lib/timeline/pointer/editMode';
import { forgetEffectData } from '$lib/timeline/scene/effectData';
import { paintNow } from '$lib/timeline/paint/frames';
import { installFakeBridge, type FakeBridge } from '../fake-bridge';
import { resizeElement } from '../dom-fakes';
import { key, point, row, sample } from '../model/fixtures';
import { actions, dispatched, mouse, placeBox, resetSession, seed, tracker } from './session';

// The lanes start 100 px from the page's left edge and 50 px from its top; 1000 px show 5 s.
const LEFT = 100;
const TOP = 50;
const px = (seconds: number) => LEFT + seconds * 200;

let bridge: FakeBridge;

beforeEach(() => {
  resetSession(1000);
  forgetEffectData();
  bridge = installFakeBridge({ 'plugin:library|get_effect_data': () => ({ data: Array(4000).fill(128) }) });
});
afterEach(() => setTransport(undefined));

async function mountTimeline() {
  render(Timeline);
  const lanes = screen.getByTestId('lanes');
  placeBox(lanes, { left: LEFT, top: TOP, width: 1000, height: 400 });
  resizeElement(lanes, { width: 1000, height: 400 });
  await tick();
  return lanes;
}

const threeRows = () => [row(0), row(1), row(2), row(3, { shallow: true })];

describe('the ruler over the lanes', () => {
  it('gives the header row the body\'s columns as laid out, whatever the track headers need, in the frame after the lanes\' size is reported', async () => {
    vi.useFakeTimers();
    try {
      render(Timeline);
      const header = screen.getByTestId('timeline-header');
      expect(header.style.gridTemplateColumns).toBe('');
      placeBox(screen.getByTestId('timeline-body'), { left: 60, top: TOP, width: 1285.5, height: 400 });
      const lanes = screen.getByTestId('lanes');
      // [lanes' left, lanes' width, the body's strip right of the lanes]
      for (const [left, width, right] of [[345, 1000.5, 0], [405.25, 940.25, 0], [345, 990.5, 10]]) {
        placeBox(lanes, { left, top: TOP, width, height: 400 });
        resizeElement(lanes, { width, height: 400 });
        vi.advanceTimersToNextFrame();
        await tick();
        expect([header.style.gridTemplateColumns, header.style.width]).toEqual([`${left - 60}px minmax(0, 1fr)`, `calc(100% - ${right}px)`]);
      }
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('dropping library effects', () => {
  const effect = { name: 'Spark', duration: 1, loopable: false, signalIndex: 97 };

  function dragFrom() {
    const source = document.body.appendChild(document.createElement('button'));
    dragAndDrop(source, { data: effect });
    source.dispatchEvent(mouse('mousedown', 0, 0));
  }

  it('adds the effect to the row under the pointer at the time under it', async () => {
    seed(threeRows());
    const lanes = await mountTimeline();
    dragFrom();
    lanes.dispatchEvent(mouse('mouseup', px(2.5), TOP + 96 + 10));
    expect(dispatched()).toEqual(['addSample']);
    expect(get(samples).map((s) => [s.track, s.origin, s.name])).toEqual([[1, 2.5, 'Spark']]);
  });

  it('moves the sample to the nearest free place when the time is taken', async () => {
    seed(threeRows(), [sample({ track: 1, origin: 2, duration: 1 })]);
    const lanes = await mountTimeline();
    dragFrom();
    lanes.dispatchEvent(mouse('mouseup', px(2.8), TOP + 100));
    expect(get(samples).find((s) => s.name === 'Spark')?.origin).toBe(3);
  });

  it('creates a new track below the last row', async () => {
    seed(threeRows());
    const lanes = await mountTimeline();
    dragFrom();
    lanes.dispatchEvent(mouse('mouseup', px(1), TOP + 380));
    expect(get(samples)[0].track).toBe(3);
    expect(get(tracks).map((r) => [r.id, r.shallow])).toEqual([[0, false], [1, false], [2, false], [3, false], [4, true]]);
  });

  it('adds nothing for a plain click on the lanes', async () => {
    const lanes = await mountTimeline();
    lanes.dispatchEvent(mouse('mouseup', px(1), TOP + 10));
    expect(dispatched()).toEqual([]);
  });
});

describe('the edit mode a handle sets', () => {
  it('follows the keys while the pointer is over the handle, and ends on any release of a key or the mouse', async () => {
    seed(undefined, [sample({ origin: 1, duration: 1, track: 0 }), sample({ origin: 3, duration: 1, track: 0 })]);
    await mountTimeline();
    const [end] = screen.getAllByTestId('handle-end');
    await fireEvent(end, mouse('mouseenter', px(2), TOP + 40));
    expect(get(editMode)).toBe(EditMode.Crop);
    // [key pressed over the handle, the mode it gives]
    for (const [init, mode] of [[{ ctrlKey: true }, EditMode.Duplicate], [{ shiftKey: true }, EditMode.Elongate]] as const) {
      await fireEvent.keyDown(window, init);
      expect(get(editMode)).toBe(mode);
      await fireEvent.keyUp(window, {});
      expect(get(editMode)).toBe(EditMode.Default);
    }
    await fireEvent.keyDown(window, { shiftKey: true });
    window.dispatchEvent(mouse('mouseup', px(5), TOP + 40));
    expect(get(editMode)).toBe(EditMode.Default);
    // Away from the handle the keys change nothing.
    await fireEvent(end, mouse('mouseleave', px(2.5), TOP + 40));
    await fireEvent.keyDown(window, { ctrlKey: true });
    expect(get(editMode)).toBe(EditMode.Default);
    // A release ends a mode another part of the lanes set while handles are shown.
    editMode.set(EditMode.Move);
    window.dispatchEvent(mouse('mouseup', px(5), TOP + 40));
    expect(get(editMode)).toBe(EditMode.Default);
  });
});

describe('drags commit one command on release', () => {
  it('moves a sample with its label', async () => {
    seed(undefined, [sample({ origin: 1, duration: 1, track: 0 })]);
    await mountTimeline();
    const label = screen.getByTestId('sample-label');
    await fireEvent(label, mouse('mousedown', px(1.2), TOP + 10));
    expect(get(currentSelection)?.type).toBe(SelectionType.Sample);
    window.dispatchEvent(mouse('mousemove', px(1.5), TOP + 10));
    window.dispatchEvent(mouse('mousemove', px(1.7), TOP + 10));
    // The moves are taken in the next frame, the latest winning (sampleMove.test.ts).
    await new Promise((r) => requestAnimationFrame(r));
    expect(get(workingSamples)[0].origin).toBeCloseTo(1.5);
    expect(dispatched()).toEqual([]);
    window.dispatchEvent(mouse('mouseup', px(1.7), TOP + 10));
    expect(dispatched()).toEqual(['samples/moveSamples']);
    expect(get(samples)[0].origin).toBeCloseTo(1.5);
  });

  it('crops the end of a sample', async () => {
    seed(undefined, [sample({ origin: 0, duration: 2, track: 0 })]);
    await mountTimeline();
    const handle = screen.getByTestId('handle-end');
    await fireEvent(handle, mouse('mouseenter', px(2), TOP + 40));
    await fireEvent(handle, mouse('mousedown', px(2), TOP + 40));
    window.dispatchEvent(mouse('mousemove', px(1.6), TOP + 40));
    window.dispatchEvent(mouse('mousemove', px(1.5), TOP + 40));
    expect(get(workingSamples)[0].stopCrop).toBeCloseTo(1.5);
    window.dispatchEvent(mouse('mouseup', px(1.5), TOP + 40));
    expect(dispatched()).toEqual(['samples/cropSample']);
    expect(get(samples)[0].stopCrop).toBeCloseTo(1.5);
  });

  it('shows a red bracket and crops nothing past the signal end', async () => {
    seed(undefined, [sample({ origin: 0, duration: 2, track: 0 })]);
    await mountTimeline();
    const handle = screen.getByTestId('handle-end');
    await fireEvent(handle, mouse('mouseenter', px(2), TOP + 40));
    await fireEvent(handle, mouse('mousedown', px(2), TOP + 40));
    window.dispatchEvent(mouse('mousemove', px(3), TOP + 40));
    await tick();
    expect(screen.getByTestId('bracket').getAttribute('data-valid')).toBe('false');
    window.dispatchEvent(mouse('mouseup', px(3), TOP + 40));
    expect(dispatched()).toEqual([]);
  });

  it('repeats a sample with Ctrl on its end handle', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1, track: 0 })]);
    await mountTimeline();
    const handle = screen.getByTestId('handle-end');
    await fireEvent(handle, mouse('mouseenter', px(1), TOP + 40, { ctrlKey: true }));
    await fireEvent(handle, mouse('mousedown', px(1), TOP + 40, { ctrlKey: true }));
    window.dispatchEvent(mouse('mousemove', px(2), TOP + 40));
    window.dispatchEvent(mouse('mousemove', px(3), TOP + 40));
    window.dispatchEvent(mouse('mouseup', px(3), TOP + 40));
    expect(dispatched()).toEqual(['samples/updateRepeatCount']);
    expect(get(samples)[0].repeatCount).toBe(3);
  });

  it.each([
    // [what, handle, keys held, pointer from → to (s), block's left and width while pressed (px)]
    ['a crop of the end', 'end', {}, 2, 1.5, 0, 300],
    ['a crop of the start', 'start', {}, 0, 0.5, 100, 300],
    ['a change of speed from the end', 'end', { shiftKey: true }, 2, 3, 0, 600],
    ['a repeat from the end', 'end', { ctrlKey: true }, 2, 4, 0, 800],
  ] as const)('shows %s on the block before the release', async (_what, side, keys, from, to, left, width) => {
    seed(undefined, [sample({ origin: 0, duration: 2, track: 0 })]);
    await mountTimeline();
    const handle = screen.getByTestId(`handle-${side}`);
    await fireEvent(handle, mouse('mouseenter', px(from), TOP + 40, keys));
    await fireEvent(handle, mouse('mousedown', px(from), TOP + 40, keys));
    window.dispatchEvent(mouse('mousemove', px((from + to) / 2), TOP + 40, keys));
    window.dispatchEvent(mouse('mousemove', px(to), TOP + 40, keys));
    await tick();
    const block = screen.getByTestId('sample-block');
    expect([block.style.left, block.style.width]).toEqual([`${left}px`, `${width}px`]);
    window.dispatchEvent(mouse('mouseup', px(to), TOP + 40, keys));
  });

  it('moves an envelope point, and a press without a move commits nothing', async () => {
    seed(undefined, [sample({ origin: 0, duration: 2, track: 0, waypoints: [point(0.5, 50, 'p')] })]);
    await mountTimeline();
    // The points are painted; their elements come when the pointer reaches the envelope.
    expect(screen.queryByTestId('envelope-grip')).toBeNull();
    await fireEvent.mouseEnter(screen.getByTestId('volume-envelope'));
    const grip = screen.getByTestId('envelope-grip');
    await fireEvent(grip, mouse('mousedown', px(0.5), TOP + 50));
    await fireEvent(grip, mouse('mouseup', px(0.5), TOP + 50));
    expect(dispatched()).toEqual([]);
    expect(get(currentSelection)).toMatchObject({ type: SelectionType.Waypoint, selection: [{ id: 'p' }] });
    await fireEvent(grip, mouse('mousedown', px(0.5), TOP + 50));
    window.dispatchEvent(mouse('mousemove', px(1), TOP + 50));
    window.dispatchEvent(mouse('mouseup', px(1), TOP + 50));
    expect(dispatched()).toEqual(['samples/updateWaypoints']);
    expect(get(samples)[0].waypoints[0].timestamp).toBeCloseTo(1);
    // The selected point keeps its element after the pointer leaves; without a selection it goes.
    await fireEvent.mouseLeave(screen.getByTestId('volume-envelope'));
    expect(screen.queryByTestId('envelope-grip')).not.toBeNull();
    currentSelection.set(undefined);
    await tick();
    expect(screen.queryByTestId('envelope-grip')).toBeNull();
    // A selected block shows its points' elements too.
    currentSelection.set({ type: SelectionType.Sample, selection: [get(samples)[0]] });
    await tick();
    expect(screen.queryByTestId('envelope-grip')).not.toBeNull();
  });

  it('drags a key diamond onto an envelope point', async () => {
    seed(undefined, [sample({ origin: 0, duration: 2, track: 0, keys: [key(0, 100, 'k0'), key(0.5, 100, 'k1')], waypoints: [point(1, 50)] })]);
    await mountTimeline();
    const diamond = screen.getAllByTestId('key-diamond').find((d) => d.getAttribute('data-key') === 'k1')!;
    await fireEvent(diamond, mouse('mousedown', px(0.5), 20));
    window.dispatchEvent(mouse('mousemove', px(1.02), 20));
    window.dispatchEvent(mouse('mouseup', px(1.02), 20));
    expect(dispatched()).toEqual(['samples/updateKey']);
    expect(get(samples)[0].keys.find((k) => k.id === 'k1')?.timestamp).toBe(1);
  });

  it('reorders rows by dragging a header, with one command', async () => {
    seed(threeRows());
    await mountTimeline();
    const header = (id: number) => document.querySelector(`[data-testid="track-header"][data-track="${id}"]`)!;
    await fireEvent.mouseDown(header(0));
    await fireEvent.mouseEnter(header(1));
    await fireEvent.mouseEnter(header(2));
    window.dispatchEvent(mouse('mouseup'));
    expect(dispatched()).toEqual(['tracks/swapTrack']);
    expect(get(tracks).map((r) => r.id)).toEqual([1, 2, 0, 3]);
  });

  it('dispatches nothing when the header comes back to its row', async () => {
    seed(threeRows());
    await mountTimeline();
    const header = (id: number) => document.querySelector(`[data-testid="track-header"][data-track="${id}"]`)!;
    await fireEvent.mouseDown(header(0));
    await fireEvent.mouseEnter(header(1));
    await tick();
    // Row 1 now sits above the dragged row: going back up enters it again.
    await fireEvent.mouseEnter(header(1));
    expect(get(workingTracks).map((r) => r.id)).toEqual([0, 1, 2, 3]);
    window.dispatchEvent(mouse('mouseup'));
    expect(actions.filter((a) => a.command === 'tracks/swapTrack')).toHaveLength(0);
  });
});

describe('the ruler', () => {
  it('moves the cursor on a click and pans the view on a longer drag', async () => {
    seed(undefined, [sample({ origin: 0, duration: 20 })]);
    await mountTimeline();
    placeBox(screen.getByTestId('timeline-ruler'), { left: LEFT, top: 0, width: 1000, height: 36 });
    const layer = screen.getByTestId('ruler-layer');
    const { cursor } = await import('$lib/session');
    await fireEvent(layer, mouse('mousedown', px(2), 10));
    await fireEvent(layer, mouse('mouseup', px(2) + 2, 10));
    expect(get(cursor)).toBeCloseTo(2.01);
    await fireEvent(layer, mouse('mousedown', px(2), 10));
    window.dispatchEvent(mouse('mousemove', px(3), 10));
    await fireEvent(layer, mouse('mouseup', px(3), 10));
    expect(get(viewStart)).toBeCloseTo(1);
    expect(get(cursor)).toBeCloseTo(2.01);
  });
});

describe('the wheel over the ruler and the lanes', () => {
  it.each([
    // [over, keys, the step keeps the rows and the page still, zoom after, view start after]
    ['lanes', { ctrlKey: true }, true, 2, 0],
    ['lanes', { metaKey: true }, true, 2, 0],
    ['lanes', { shiftKey: true }, true, 1, 0.5],
    ['lanes', {}, false, 1, 0],
    ['timeline-ruler', { ctrlKey: true }, true, 2, 0],
    ['timeline-ruler', { shiftKey: true }, true, 1, 0.5],
  ] as const)('over the %s with %o: held %s', async (over, keys, held, zoom, start) => {
    await mountTimeline();
    const target = screen.getByTestId(over);
    placeBox(target, { left: LEFT, top: TOP, width: 1000, height: 36 });
    const step = new WheelEvent('wheel', { bubbles: true, cancelable: true, clientX: LEFT, clientY: TOP + 10, deltaY: -100, ...keys });
    target.dispatchEvent(step);
    expect([step.defaultPrevented, get(zoomStore), get(viewStart)]).toEqual([held, zoom, start]);
  });
});

describe('the grid under the lanes', () => {
  it('is painted again when its picture changes, not on a zoom that leaves it as it was', async () => {
    await mountTimeline();
    paintNow();
    const grid = screen.getByTestId('grid-canvas') as HTMLCanvasElement;
    // Each paint of the grid starts by asking its canvas for the context.
    let paints = 0;
    const context = grid.getContext.bind(grid);
    grid.getContext = ((...args: Parameters<typeof context>) => {
      paints += 1;
      return context(...args);
    }) as typeof grid.getContext;
    const setZoom = (z: number) => tracker().stores.get('zoom')!.set(z);
    const paintsAfter = async (change: () => void | Promise<void>) => {
      paints = 0;
      await change();
      await tick();
      paintNow();
      return paints;
    };
    // From the start the grid repeats every unit: a zoom shows the same lines and shades.
    expect(await paintsAfter(() => setZoom(2))).toBe(0);
    expect(await paintsAfter(() => setZoom(1 / 4))).toBe(0);
    // From 0.3 s the units' lines stand elsewhere at each zoom.
    expect(await paintsAfter(() => viewStart.set(0.3))).toBe(1);
    expect(await paintsAfter(() => setZoom(1))).toBe(1);
    // A zoom and its reverse before the frame leave the picture of the last paint.
    expect(await paintsAfter(() => {
      setZoom(2);
      setZoom(1);
    })).toBe(0);
    // A change and its reverse before the frame paint once, with what holds at that frame.
    expect(await paintsAfter(async () => {
      setZoom(2);
      await tick();
      setZoom(1);
    })).toBe(1);
  });
});

describe('the ruler\'s painted diamonds', () => {
  it('gives a key of a narrow block no element; a press where it is drawn selects it and a click puts the cursor on it', async () => {
    // The block is 10 px wide: its key at 0.04 s is painted at x = 1008 px of the ruler.
    seed(undefined, [sample({ id: 'n', origin: 5, duration: 0.05, track: 0, keys: [key(0, 100, 'k0'), key(0.04, 100, 'k1')] })]);
    viewStart.set(0);
    await mountTimeline();
    placeBox(screen.getByTestId('timeline-ruler'), { left: LEFT, top: 0, width: 1000, height: 36 });
    viewStart.set(4);
    await tick();
    expect(screen.queryAllByTestId('key-diamond')).toHaveLength(0);
    const layer = screen.getByTestId('ruler-layer');
    await fireEvent(layer, mouse('mousedown', px(1.04), 24));
    expect(get(currentSelection)).toMatchObject({ type: SelectionType.Keyframe, selection: { id: 'k1', sample: 'n' } });
    await fireEvent(layer, mouse('mouseup', px(1.04), 24));
    const { cursor } = await import('$lib/session');
    expect(get(cursor)).toBeCloseTo(5.04);
    // The sample of the selected key has its diamonds as elements again.
    await tick();
    expect(screen.queryAllByTestId('key-diamond')).toHaveLength(2);
  });
});

describe('the lanes', () => {
  it('clears the selection on a click and offers "Paste" of the copied samples at the cursor', async () => {
    seed(undefined, [sample({ origin: 0, duration: 0.5, track: 0 })]);
    await mountTimeline();
    const lanes = screen.getByTestId('lanes');
    currentSelection.set({ type: SelectionType.Sample, selection: get(samples) });
    const { clipboard, cursor } = await import('$lib/session');
    clipboard.set({ type: 1, value: [sample({ origin: 3, track: 0, duration: 0.5 }), sample({ origin: 4, track: 0, duration: 0.5 })] });
    cursor.set(2);
    await fireEvent(lanes, mouse('mousedown', px(4), TOP + 300));
    await fireEvent(lanes, mouse('mouseup', px(4), TOP + 300));
    expect(get(currentSelection)).toBeUndefined();
    const paste = get(contextMenu)[0].items[0];
    expect([paste.name, paste.shortcut, paste.possible]).toEqual(['Paste', 'Ctrl+V', true]);
    paste.action?.();
    expect(get(samples).map((s) => s.origin)).toEqual([0, 2, 3]);
  });

  it('marks five samples sounding at once in blue and six in red', async () => {
    const many = (n: number) => Array.from({ length: n }, (_, i) => sample({ origin: 0, duration: 2, track: i }));
    const rows = Array.from({ length: 7 }, (_, i) => row(i, { shallow: i === 6 }));
    seed(rows, many(5));
    await mountTimeline();
    expect(screen.getByTestId('overlap-band')).toHaveClass('bg-[#1e49d6]/70');
    seed(rows, many(6));
    await tick();
    expect(screen.getByTestId('overlap-band')).toHaveClass('bg-[#ff0000]/50');
    seed(rows, many(4));
    await tick();
    expect(screen.queryByTestId('overlap-band')).toBeNull();
  });

  it('shows the playhead at the position the back end reports while playing', async () => {
    await mountTimeline();
    expect(screen.getByTestId('cursor-line')).toBeInTheDocument();
    playing.set(true);
    bridge.fire('get_current_time', 1.25);
    await tick();
    expect(screen.queryByTestId('cursor-line')).toBeNull();
    expect(screen.getByTestId('playhead').dataset.x).toBe(String(1.25 * 200 - 2));
  });

  it('scrolls with the scrollbar thumb within the scroll length', async () => {
    seed(undefined, [sample({ origin: 0, duration: 10 })]);
    await mountTimeline();
    const thumb = screen.getByTestId('scrollbar-thumb');
    // 5 s of 15 s are shown.
    expect(parseFloat(thumb.style.width)).toBeCloseTo(100 / 3);
    await fireEvent(thumb, mouse('mousedown', 10, 0));
    window.dispatchEvent(mouse('mousemove', 110, 0));
    expect(get(viewStart)).toBeCloseTo(1.5);
    window.dispatchEvent(mouse('mousemove', 2000, 0));
    expect(get(viewStart)).toBeCloseTo(10);
    window.dispatchEvent(mouse('mouseup', 2000, 0));
  });

  it('gives elements only to blocks wide enough to press; a painted block is pressed where it is drawn', async () => {
    // 0.05 s is 10 px, under the handles' 16 px; 0.1 s is 20 px.
    seed(undefined, [sample({ id: 'narrow', origin: 0, duration: 0.05 }), sample({ id: 'wide', origin: 1, duration: 0.1 })]);
    const lanes = await mountTimeline();
    const blockOf = (id: string) => document.querySelector(`[data-testid="sample-block"][data-sample="${id}"]`);
    expect(blockOf('narrow')).toBeNull();
    expect(blockOf('wide')?.querySelector('[data-testid="volume-envelope"]')).not.toBeNull();
    // A press on the narrow block's pixels selects it and drags it, as its label would.
    await fireEvent(lanes, mouse('mousedown', px(0.02), TOP + 40));
    expect(get(currentSelection)).toMatchObject({ type: SelectionType.Sample, selection: [{ id: 'narrow' }] });
    window.dispatchEvent(mouse('mousemove', px(0.52), TOP + 40));
    window.dispatchEvent(mouse('mouseup', px(0.52), TOP + 40));
    expect(dispatched()).toEqual(['samples/moveSamples']);
    expect(get(samples).find((s) => s.id === 'narrow')?.origin).toBeCloseTo(0.5);
    // Selected, it has its element and its handles.
    await tick();
    expect(blockOf('narrow')?.querySelector('[data-testid="handle-end"]')).not.toBeNull();
  });

  it('opens the menu of a painted block on a right press where it is drawn, and a press beside it pans', async () => {
    seed(undefined, [sample({ id: 'narrow', origin: 1, duration: 0.05 })]);
    const lanes = await mountTimeline();
    await fireEvent(lanes, mouse('mousedown', px(1.02), TOP + 40, { button: 2 }));
    expect(get(contextMenu).flatMap((g) => g.items.map((i) => i.name))).toContain('Delete Sample');
    await fireEvent(lanes, mouse('mousedown', px(2), TOP + 40));
    expect(get(contextMenu)[0].items[0].name).toBe('Paste');
    expect(get(currentSelection)).toBeUndefined();
    window.dispatchEvent(mouse('mouseup', px(2), TOP + 40));
  });

  it('opens the sample\'s menu on a right press on any part of the block, and keeps half a narrow block between its handles', async () => {
    // 0.1 s is 20 px: each handle 10 px, half of it over the block; 1 s is 200 px: 1 rem each.
    const points = [point(0.05, 50)];
    seed(undefined, [sample({ id: 'narrow', origin: 0, duration: 0.1, waypoints: points }), sample({ id: 'wide', origin: 1, duration: 1, waypoints: points })]);
    await mountTimeline();
    const blockOf = (id: string) => document.querySelector(`[data-testid="sample-block"][data-sample="${id}"]`) as HTMLElement;
    const part = (id: string, testid: string) => blockOf(id).querySelector(`[data-testid="${testid}"]`) as HTMLElement;
    for (const [id, width] of [['narrow', 10], ['wide', 16]] as const) {
      const [start, end] = [part(id, 'handle-start'), part(id, 'handle-end')];
      expect([start.style.width, start.style.marginLeft, end.style.width, end.style.marginRight]).toEqual([
        `${width}px`, `${-width / 2}px`, `${width}px`, `${-width / 2}px`,
      ]);
      // The envelope's line and points get their elements once the pointer is over it.
      await fireEvent.mouseEnter(part(id, 'volume-envelope'));
      for (const testid of ['handle-start', 'handle-end', 'sample-label', 'volume-envelope', 'envelope-segment', 'envelope-grip']) {
        contextMenu.set([]);
        await fireEvent(part(id, testid), mouse('mousedown', px(1), TOP + 40, { button: 2 }));
        expect(get(contextMenu).flatMap((g) => g.items.map((i) => i.name)), `${id} ${testid}`).toContain('Delete Sample');
      }
    }
    expect(get(editMode)).toBe(EditMode.Default);
    expect(dispatched()).toEqual([]);
  });

  it('asks each signal once for its waveform', async () => {
    seed(undefined, [sample({ origin: 0, signalIndex: 3 }), sample({ origin: 2, signalIndex: 3 })]);
    await mountTimeline();
    expect(bridge.calls.filter((c) => c.name === 'plugin:library|get_effect_data')).toEqual([
      { name: 'plugin:library|get_effect_data', args: { signalIndex: 3 } },
    ]);
  });
});
