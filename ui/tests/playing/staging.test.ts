// The document's pattern staged ahead of its play: which form a play sends (the token, or the
// text), when a stage is made, and that an edit never plays the pattern staged before it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { setTransport } from '$lib/bridge';
import type { Pattern } from '$lib/model/record';
import { buildPlayedDocument } from '$lib/pattern/build';
import * as session from '$lib/session';
import { samples, tracks } from '$lib/session';
import { playDocument, playing } from '$lib/playing/playback';
import { forgetStaged, SETTLE_MS, stage, stageWhenSettled } from '$lib/playing/staging';
import { toasts } from '$lib/notices/toasts';
import { connectionState } from '$lib/devices/session';
import { ConnectionState } from '$lib/model/devices';
import { installFakeBridge, Refusal, sentPattern, settled, type FakeBridge } from '../fake-bridge';
import { sample } from '../model/fixtures';
import { resetSession, seed, tracker } from '../timeline/session';

let bridge: FakeBridge;
let nextToken: number;

beforeEach(() => {
  resetSession(1000);
  forgetStaged();
  nextToken = 1;
  bridge = installFakeBridge({
    'plugin:sdk|stage': () => nextToken++,
    'plugin:sdk|play': () => 3,
  });
});
afterEach(() => {
  vi.useRealTimers();
  connectionState.set(ConnectionState.Disconnected);
  playing.set(false);
  setTransport(undefined);
});

const calls = (name: string) => bridge.calls.filter((c) => c.name === `plugin:sdk|${name}`);
const current = () => buildPlayedDocument(get(tracks), get(samples));
const messages = () => get(toasts).map((t) => t.message);

describe('a play of the document', () => {
  it('sends only the token of the staged record, and the text of a record edited since', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    stage(current());
    expect(calls('stage')).toHaveLength(1);
    expect(JSON.parse(calls('stage')[0].args.pattern as string)).toEqual(current());

    await expect(playDocument()).resolves.toBe(true);
    expect(calls('play').at(-1)!.args).toEqual({ staged: 1, start: 0 });

    // An edit in the same turn as the play: the edited record goes whole, never the staged one.
    seed(undefined, [sample({ origin: 0.5, duration: 1 })]);
    await expect(playDocument()).resolves.toBe(true);
    const sent = calls('play').at(-1)!.args;
    expect(sent.staged).toBeUndefined();
    expect(sentPattern(sent)).toEqual(current());
    expect((sentPattern(sent) as Pattern).tracks[0].samples[0].timestamp).toBe(0.5);
  });

  it('waits for a stage of the same record still on its way, then plays by its token', async () => {
    let answer!: (token: number) => void;
    bridge.handle('plugin:sdk|stage', () => new Promise<number>((resolve) => (answer = resolve)));
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    stage(current());
    const played = playDocument();
    // Everything that needs no stage answer has run: the play is still waiting.
    await settled();
    expect(calls('play')).toHaveLength(0);
    answer(7);
    await expect(played).resolves.toBe(true);
    expect(calls('play').map((c) => c.args)).toEqual([{ staged: 7, start: 0 }]);
  });

  it('sends the text when the back end no longer holds the token, or refused the stage', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    stage(current());
    bridge.handle('plugin:sdk|play', (args) => {
      if (args.staged !== undefined) throw new Refusal('NotStaged');
      return 3;
    });
    await expect(playDocument()).resolves.toBe(true);
    expect(calls('play').map((c) => c.args.staged)).toEqual([1, undefined]);
    expect(sentPattern(calls('play')[1].args)).toEqual(current());
    // The token that went is not tried again.
    await playDocument();
    expect(calls('play').map((c) => c.args.staged)).toEqual([1, undefined, undefined]);

    bridge.handle('plugin:sdk|stage', () => {
      throw new Refusal('InvalidJson');
    });
    seed(undefined, [sample({ origin: 1, duration: 1 })]);
    stage(current());
    await playDocument();
    expect(calls('play').at(-1)!.args.staged).toBeUndefined();
    expect(messages()).toEqual([]);
  });

  it('plays a document set back to a pattern staged before by its token, while the back end keeps it', async () => {
    const at = (origin: number) => seed(undefined, [sample({ origin, duration: 1 })]);
    at(0);
    stage(current());
    at(1);
    stage(current());
    // Set back to the first pattern (an undo): a new record of the same text, not staged again.
    at(0);
    stage(current());
    expect(calls('stage')).toHaveLength(2);
    await playDocument();
    expect(calls('play').at(-1)!.args).toEqual({ staged: 1, start: 0 });
    // A third pattern staged: the back end keeps two, and the first is gone from both sides.
    at(2);
    stage(current());
    at(0);
    await playDocument();
    const sent = calls('play').at(-1)!.args;
    expect(sent.staged).toBeUndefined();
    expect(sentPattern(sent)).toEqual(current());
    at(1);
    await playDocument();
    expect(calls('play').at(-1)!.args).toEqual({ staged: 2, start: 0 });
  });

  it('plays an undo and Space in one script turn as the undone document, by the token of its very record', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1, track: 0 })]);
    const first = current();
    stage(first);
    const heard: unknown[] = [];
    const stop = tracks.subscribe((rows) => heard.push(rows));
    const rows = get(tracks);
    tracker().dispatch(session.trackedStores.tracks.actions.muteUpdate(rows[0].id));
    stage(current());
    expect(calls('stage')).toHaveLength(2);
    heard.length = 0;
    tracker().undo();
    // The document is undone at once, to the very rows it held; the view has not heard yet.
    expect(get(tracks)).toBe(rows);
    expect(heard).toEqual([]);
    await expect(playDocument()).resolves.toBe(true);
    expect(current()).toBe(first);
    expect(calls('play').at(-1)!.args).toEqual({ staged: 1, start: 0 });
    stop();
  });

  it('tells the user what a play by token was refused with, as for the text', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    stage(current());
    bridge.handle('plugin:sdk|play', () => {
      throw new Refusal('NotConnected');
    });
    await expect(playDocument()).resolves.toBe(false);
    expect(calls('play').map((c) => c.args.staged)).toEqual([1]);
    expect(messages()).toEqual(['Vest not connected']);
    expect(get(playing)).toBe(false);
  });
});

describe('staging the document', () => {
  it('stages once what plays has stayed unchanged for a while, and the same record once', async () => {
    vi.useFakeTimers();
    connectionState.set(ConnectionState.Connected);
    const stop = stageWhenSettled((run) => run());
    try {
      seed(undefined, [sample({ origin: 0, duration: 1 })]);
      await vi.advanceTimersByTimeAsync(SETTLE_MS - 1);
      seed(undefined, [sample({ origin: 2, duration: 1 })]);
      await vi.advanceTimersByTimeAsync(SETTLE_MS - 1);
      expect(calls('stage')).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1);
      expect(calls('stage')).toHaveLength(1);
      expect(JSON.parse(calls('stage')[0].args.pattern as string)).toEqual(current());
      // A change that leaves the stores as they are builds the same record: no new stage.
      tracker().stores.get('tracks')!.set(get(tracks));
      await vi.advanceTimersByTimeAsync(SETTLE_MS);
      expect(calls('stage')).toHaveLength(1);
    } finally {
      stop();
    }
    seed(undefined, [sample({ origin: 3, duration: 1 })]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS * 2);
    expect(calls('stage')).toHaveLength(1);
  });

  it('stages nothing while no vest is connected, and the document once one connects', async () => {
    vi.useFakeTimers();
    const stop = stageWhenSettled((run) => run());
    try {
      seed(undefined, [sample({ origin: 0, duration: 1 })]);
      for (const state of [ConnectionState.Disconnected, ConnectionState.Connecting]) {
        connectionState.set(state);
        await vi.advanceTimersByTimeAsync(SETTLE_MS * 2);
      }
      expect(calls('stage')).toHaveLength(0);
      connectionState.set(ConnectionState.Connected);
      await vi.advanceTimersByTimeAsync(SETTLE_MS);
      expect(calls('stage')).toHaveLength(1);
      expect(JSON.parse(calls('stage')[0].args.pattern as string)).toEqual(current());
    } finally {
      stop();
    }
  });

  it('never stages a record the back end would refuse', () => {
    seed(undefined, [sample({ origin: 0, duration: 1, signalIndex: 300 })]);
    stage(current());
    expect(calls('stage')).toHaveLength(0);
  });
});
