import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import Transport from '../../src/components/timeline/Transport.svelte';
import Playhead from '../../src/components/timeline/Playhead.svelte';
import { setTransport } from '$lib/bridge';
import { formatTime } from '$lib/model/format';
import { cursor } from '$lib/session';
import { loopPlayback, playbackTime, playing } from '$lib/playing/playback';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, sentPattern, type FakeBridge } from '../fake-bridge';
import { row, sample } from '../model/fixtures';
import { resetSession, seed } from './session';

let bridge: FakeBridge;

beforeEach(() => {
  resetSession(1000);
  bridge = installFakeBridge({ 'plugin:sdk|play': () => 3, 'plugin:sdk|stop': () => null });
});
afterEach(() => setTransport(undefined));

const settle = async () => {
  for (let i = 0; i < 4; i++) await tick();
};
const plays = () => bridge.calls.filter((c) => c.name === 'plugin:sdk|play');
const messages = () => get(toasts).map((t) => t.message);

async function mountTransport() {
  const view = render(Transport, { formatter: formatTime });
  await settle();
  return view;
}

describe('the transport', () => {
  it('plays the document from the cursor and stops it', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    cursor.set(0.5);
    await mountTransport();
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    expect(plays()).toHaveLength(1);
    expect(plays()[0].args.start).toBe(0.5);
    expect((sentPattern(plays()[0].args) as { tracks: unknown[] }).tracks).toHaveLength(2);
    expect(get(playing)).toBe(true);
    expect(screen.getByTestId('stop-icon')).toBeInTheDocument();
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    expect(bridge.calls.at(-1)?.name).toBe('plugin:sdk|stop');
    expect(get(playing)).toBe(false);
  });

  it('replays from the cursor at the natural end with repeat on; stop turns repeat off for good', async () => {
    seed(undefined, [sample({ origin: 0, duration: 1 })]);
    await mountTransport();
    await fireEvent.click(screen.getByTestId('transport-repeat'));
    expect(get(loopPlayback)).toBe(true);
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    cursor.set(0.25);
    bridge.fire('stop', null);
    await settle();
    expect(plays().map((c) => c.args.start)).toEqual([0, 0.25]);
    expect(get(playing)).toBe(true);
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    expect(get(loopPlayback)).toBe(false);
    bridge.fire('stop', null);
    await settle();
    expect(plays()).toHaveLength(2);
    expect(get(playing)).toBe(false);
  });

  it('ends playing at "stop" without repeat', async () => {
    await mountTransport();
    playing.set(true);
    bridge.fire('stop', null);
    expect(get(playing)).toBe(false);
  });

  it.each([
    ['NotConnected', [row(0), row(1, { shallow: true })], 'Vest not connected'],
    ['InvalidParam', [row(0), row(1, { shallow: true })], 'Invalid parameters'],
    ['InvalidJson', [row(0), row(1, { shallow: true })], 'Invalid pattern'],
    ['InvalidJson', [row(0, { muted: true }), row(1, { shallow: true })], 'You must have at least one sample to be played'],
    ['Busy', [row(0), row(1, { shallow: true })], 'Busy'],
  ])('shows the failure %s as a toast and stays stopped', async (error, rows, text) => {
    seed(rows, [sample({ origin: 0, duration: 1, track: 0 })]);
    bridge.handle('plugin:sdk|play', () => {
      throw new Refusal(error);
    });
    await mountTransport();
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    expect(messages()).toContain(text);
    expect(get(playing)).toBe(false);
  });

  it('does not send a pattern the back end could not read, and says so', async () => {
    seed([row(300), row(301, { shallow: true })], [sample({ track: 300 })]);
    await mountTransport();
    await fireEvent.click(screen.getByTestId('transport-play'));
    await settle();
    expect(plays()).toEqual([]);
    expect(messages()).toContain('Invalid pattern');
  });

  it('shows the play position while playing and the cursor otherwise', async () => {
    cursor.set(61.5);
    await mountTransport();
    expect(screen.getByTestId('transport-time')).toHaveTextContent('01:01.50');
    playing.set(true);
    bridge.fire('get_current_time', 2.25);
    await tick();
    expect(get(playbackTime)).toBe(2.25);
    expect(screen.getByTestId('transport-time')).toHaveTextContent('00:02.25');
  });

  it('edits the cursor in its time field', async () => {
    await mountTransport();
    await fireEvent.click(screen.getByTestId('transport-time'));
    const field = screen.getByTestId('transport-time-field') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    await fireEvent.input(field, { target: { value: '1:5.5' } });
    await fireEvent.keyDown(field, { key: 'Enter' });
    expect(get(cursor)).toBe(65.5);
    expect(field.value).toBe('01:05.50');
    await fireEvent.input(field, { target: { value: '01:05.50a' } });
    expect(field.value).toBe('01:05.50');
    await fireEvent.input(field, { target: { value: '1:' } });
    await fireEvent.blur(field);
    expect(get(cursor)).toBe(60);
    expect(screen.queryByTestId('transport-time-field')).toBeNull();
  });

  it('shows the length, "--:--.--" when empty and the infinite sign for an endless loop', async () => {
    await mountTransport();
    expect(screen.getByTestId('transport-length')).toHaveTextContent('--:--.--');
    seed(undefined, [sample({ origin: 1, duration: 1.5 })]);
    await tick();
    expect(screen.getByTestId('transport-length')).toHaveTextContent('00:02.50');
    seed(undefined, [sample({ repeatCount: 0 })]);
    await tick();
    expect(screen.getByTestId('infinite-icon')).toBeInTheDocument();
  });

  it('stops following the back end when removed', async () => {
    const view = await mountTransport();
    expect([bridge.listenerCount('stop'), bridge.listenerCount('get_current_time')]).toEqual([1, 1]);
    view.unmount();
    expect([bridge.listenerCount('stop'), bridge.listenerCount('get_current_time')]).toEqual([0, 0]);
  });
});

describe('the playhead', () => {
  it('follows "get_current_time" while playing', async () => {
    const { rerender } = render(Playhead, { playing: false });
    expect(screen.queryByTestId('playhead')).toBeNull();
    await rerender({ playing: true });
    playbackTime.set(2.5);
    await tick();
    // 1000 px show 5 s.
    expect(screen.getByTestId('playhead').dataset.x).toBe('498');
  });
});
