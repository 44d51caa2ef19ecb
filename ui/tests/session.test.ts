import { get } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import { setTransport } from '$lib/bridge';
import { readStore } from '$lib/store/contract';
import * as session from '$lib/session';
import { installFakeBridge } from './fake-bridge';
import { undoHeard } from './editor/session-doc';

afterEach(() => setTransport(undefined));

describe('the editing session', () => {
  it('runs tracker "0" with its four stores in order, and the bindings follow it', () => {
    const tracker = readStore(session.currentTracker);
    expect(tracker.limit).toBe(75);
    expect([...tracker.stores.keys()]).toEqual(['tracks', 'samples', 'zoom', 'volume']);
    expect(get(session.tracks).map((r) => r.name)).toEqual(['Haptic 1', 'Haptic 2']);
    expect(get(session.zoom)).toBe(1);
  });

  it('sends the unsaved flag over the bridge and rebuilds the working copies', () => {
    const bridge = installFakeBridge();
    session.dispatch(session.trackedStores.tracks.actions.addTrack());
    expect(bridge.emitted).toEqual([{ event: 'unsaved', payload: true }]);
    expect(get(session.workingTracks)).toHaveLength(3);
    undoHeard();
    expect(get(session.workingTracks)).toHaveLength(2);
    expect(get(session.unsavedChanges)).toBe(false);
  });
});
