// The transport's presses act in the order made, whichever way they come (the transport's
// button, Space, repeat's replay at the end of playing): a play still waiting for its staged
// pattern never reaches the back end after a stop or another press made later, and the play
// state follows what was sent last. The stage's answer is held, then the presses come.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { get } from 'svelte/store';
import Transport from '../../src/components/timeline/Transport.svelte';
import { setTransport } from '$lib/bridge';
import { shortcutDeps } from '$lib/editor/session';
import { handleShortcut } from '$lib/editor/shortcuts';
import { formatTime } from '$lib/model/format';
import { buildPlayedDocument } from '$lib/pattern/build';
import { dispatch, samples, trackedStores, tracks } from '$lib/session';
import { loopPlayback, playing } from '$lib/playing/playback';
import { stage } from '$lib/playing/staging';
import { installFakeBridge, settled, type FakeBridge } from '../fake-bridge';
import { row, sample } from '../model/fixtures';
import { resetSession, seed } from '../timeline/session';

let bridge: FakeBridge;

/** An answer the test gives when it chooses. */
function held<T>() {
  let give!: (value: T) => void;
  const answer = new Promise<T>((resolve) => (give = resolve));
  return { answer, give };
}

beforeEach(() => {
  resetSession(1000);
  bridge = installFakeBridge({
    'plugin:sdk|stage': () => 7,
    'plugin:sdk|play': () => 3,
    // The back end tells "stop" before it answers its stop.
    'plugin:sdk|stop': () => {
      bridge.fire('stop', null);
      return null;
    },
  });
  seed([row(0), row(1), row(2, { shallow: true })], [sample({ track: 0 }), sample({ track: 1, origin: 1 })]);
});
afterEach(() => setTransport(undefined));

/** What reached the back end's transport since `from`: a play by its token or by its text, a stop. */
const sent = (from = 0) =>
  bridge.calls
    .slice(from)
    .filter((c) => c.name === 'plugin:sdk|play' || c.name === 'plugin:sdk|stop')
    .map((c) => (c.name === 'plugin:sdk|stop' ? 'stop' : c.args.staged !== undefined ? `play ${c.args.staged}` : 'play text'));

const space = () => handleShortcut(shortcutDeps, { key: ' ', ctrlKey: false, metaKey: false, preventDefault: () => {} });
const stopButton = () => fireEvent.click(screen.getByTestId('transport-play'));

/** Stages the document as it stands, its answer held. */
function stageHeld() {
  const stageAnswer = held<number>();
  bridge.handle('plugin:sdk|stage', () => stageAnswer.answer);
  stage(buildPlayedDocument(get(tracks), get(samples)));
  return stageAnswer;
}

/** Plays the document with repeat on through the transport; gives the count of calls so far. */
async function playingWithRepeat(): Promise<number> {
  render(Transport, { formatter: formatTime });
  await settled();
  await fireEvent.click(screen.getByTestId('transport-repeat'));
  await fireEvent.click(screen.getByTestId('transport-play'));
  await settled();
  expect([get(playing), get(loopPlayback)]).toEqual([true, true]);
  return bridge.calls.length;
}

const { actions } = trackedStores.tracks;
const edits: [string, () => void][] = [
  ['a mute', () => dispatch(actions.muteUpdate(0))],
  ['a solo', () => dispatch(actions.updateSolo(1))],
  ['a track volume', () => dispatch(actions.updateTrackVolume(0, 40))],
];
const presses: [string, () => unknown][] = [
  ['Space', space],
  ['the stop button', stopButton],
];

describe("repeat's replay at the end of playing", () => {
  // An edit while playing makes a new record, staged while repeat plays on; the end of
  // playing then replays that record, which waits for its stage.
  const cases = edits.flatMap(([edit, make]) => presses.map(([press, run]) => [edit, press, make, run] as const));
  it.each(cases)('after %s, is dropped when %s stops before its stage answers', async (_edit, _press, edit, press) => {
    const from = await playingWithRepeat();
    edit();
    const stageAnswer = stageHeld();
    bridge.fire('stop', null);
    await settled();
    await press();
    await settled();
    stageAnswer.give(7);
    await settled();
    expect(sent(from)).toEqual(['stop']);
    expect([get(playing), get(loopPlayback)]).toEqual([false, false]);
  });

  it.each(presses)('goes before %s once its stage has answered', async (_press, press) => {
    const from = await playingWithRepeat();
    edits[0][1]();
    stageHeld().give(7);
    await settled();
    bridge.fire('stop', null);
    await settled();
    await press();
    await settled();
    expect(sent(from)).toEqual(['play 7', 'stop']);
    expect([get(playing), get(loopPlayback)]).toEqual([false, false]);
  });
});

describe('presses from stopped', () => {
  it('Space twice while the stage is on its way plays nothing: the second press stops', async () => {
    render(Transport, { formatter: formatTime });
    const stageAnswer = stageHeld();
    const seen: boolean[] = [];
    const stopWatching = playing.subscribe((p) => seen.push(p));
    space();
    space();
    await settled();
    stageAnswer.give(7);
    await settled();
    stopWatching();
    expect(sent()).toEqual(['stop']);
    expect(seen).toEqual([false]);
  });

  it('a play pressed while a stop is unanswered goes once that stop has answered', async () => {
    const from = await playingWithRepeat();
    const stopAnswer = held<null>();
    bridge.handle('plugin:sdk|stop', () => {
      bridge.fire('stop', null);
      return stopAnswer.answer;
    });
    space();
    await settled();
    space();
    await settled();
    expect(sent(from)).toEqual(['stop']);
    stopAnswer.give(null);
    await settled();
    expect(sent(from)).toEqual(['stop', 'play text']);
    expect(get(playing)).toBe(true);
  });
});
