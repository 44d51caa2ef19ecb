// A sample's drag by its label: the pointer's moves are taken once an animation frame, the latest
// winning, and the release commits where the pointer let go; the view hears of the drop once the
// input on its way has been taken, while a Space right after it plays the moved document.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { setTransport } from '$lib/bridge';
import { QUIET_MS } from '$lib/page/inputFirst';
import { buildPlayedDocument } from '$lib/pattern/build';
import { playDocument, playing } from '$lib/playing/playback';
import { samples, tracks, workingSamples } from '$lib/session';
import { pressSample } from '$lib/timeline/pointer/samplePress';
import { installFakeBridge, sentPattern, type FakeBridge } from '../fake-bridge';
import { sample } from '../model/fixtures';
import { heldFrames } from '../shared/heldFrames';
import { dispatched, mouse, resetSession, seed } from './session';

// 1000 px show 5 s: 200 px a second. The sample starts at 1 s on the first row.
const px = (seconds: number) => seconds * 200;
const Y = 40;
const frames = heldFrames();
let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  resetSession(1000);
  bridge = installFakeBridge({ 'plugin:sdk|play': () => 3 });
  seed(undefined, [sample({ id: 'a', origin: 1, duration: 1, track: 0 })]);
  pressSample('a', mouse('mousedown', px(1.2), Y), false);
});
afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
  playing.set(false);
  setTransport(undefined);
});

const move = (seconds: number) => window.dispatchEvent(mouse('mousemove', px(seconds), Y));
const release = (seconds: number) => window.dispatchEvent(mouse('mouseup', px(seconds), Y));
const workingOrigin = () => get(workingSamples)[0].origin;

/** Drags the sample to `seconds` and lets go; `heard` gathers the origins the view hears from then on. */
function dropped(seconds: number) {
  const heard: number[] = [];
  const stop = samples.subscribe((list) => heard.push(list[0].origin));
  heard.length = 0;
  move(seconds);
  frames.next();
  release(seconds);
  return { heard, stop };
}

describe('a sample dragged by its label', () => {
  it('follows the pointer once a frame, from its latest position, and commits where the pointer let go', () => {
    move(1.3);
    move(1.5);
    expect(workingOrigin()).toBe(1);
    expect(frames.waiting()).toBe(1);
    frames.next();
    expect(workingOrigin()).toBeCloseTo(1.3);
    // A move the release overtakes, before its frame: the release takes it first.
    move(1.7);
    release(1.7);
    expect(dispatched()).toEqual(['samples/moveSamples']);
    expect(get(samples)[0].origin).toBeCloseTo(1.5);
    expect(frames.waiting()).toBe(0);
  });

  it('lets the view hear of the drop after the release\'s click and a Space, which plays the moved document', async () => {
    const { heard, stop } = dropped(1.7);
    window.dispatchEvent(mouse('click', px(1.7), Y));
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }));
    // The document holds the move at once; its subscribers have not heard of it yet.
    expect(get(samples)[0].origin).toBeCloseTo(1.5);
    expect(heard).toEqual([]);
    await expect(playDocument()).resolves.toBe(true);
    const sent = sentPattern(bridge.calls.filter((c) => c.name === 'plugin:sdk|play').at(-1)!.args);
    expect(sent).toEqual(buildPlayedDocument(get(tracks), get(samples)));
    expect(heard).toEqual([]);
    vi.advanceTimersByTime(QUIET_MS);
    expect(heard).toHaveLength(1);
    expect(heard[0]).toBeCloseTo(1.5);
    stop();
  });

  it('lets the view hear of the drop before a press of the pointer is handled', () => {
    const { heard, stop } = dropped(1.7);
    let heardAtPress: number[] = [];
    const onPress = () => (heardAtPress = [...heard]);
    window.addEventListener('mousedown', onPress);
    document.body.dispatchEvent(mouse('mousedown', px(3), Y));
    window.removeEventListener('mousedown', onPress);
    expect(heardAtPress).toHaveLength(1);
    expect(heardAtPress[0]).toBeCloseTo(1.5);
    stop();
  });
});
