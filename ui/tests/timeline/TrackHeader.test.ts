import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import TrackHeader from '../../src/components/timeline/TrackHeader.svelte';
import KeyframeToolbar from '../../src/components/timeline/KeyframeToolbar.svelte';
import { SelectionType } from '$lib/model/enums';
import { contextMenu, textFocus } from '$lib/page/stores';
import { currentSelection, cursor, samples, tracks, zoom } from '$lib/session';
import { sendPendingEdits } from '$lib/document/pending';
import { playing } from '$lib/playing/playback';
import { key, row, sample } from '../model/fixtures';
import { actions, dispatched, resetSession, seed, tracker } from './session';

beforeEach(() => resetSession());
afterEach(() => vi.useRealTimers());

function header(id: number, onselected = vi.fn()) {
  render(TrackHeader, { number: id, trackColor: 'bg-[#e92561]', onselected });
  return onselected;
}

describe('track headers', () => {
  it.each([
    ['muted', [row(0, { muted: true }), row(1)]],
    ['silenced by another solo', [row(0), row(1, { solo: true })]],
    ['locked', [row(0, { lock: true }), row(1)]],
  ])('greys a %s row and disables its volume', async (_, rows) => {
    seed([...rows, row(2, { shallow: true })], [sample({ track: 0 }), sample({ track: 1, origin: 5 })]);
    header(0);
    expect(screen.getByTestId('track-stripe')).toHaveClass('bg-[#4e4e4e]');
    expect(screen.getByTestId('track-volume')).toBeDisabled();
    expect(screen.getByTestId('range-slider')).toBeDisabled();
  });

  it('greys a row without samples', () => {
    header(0);
    expect(screen.getByTestId('track-stripe')).toHaveClass('bg-[#4e4e4e]');
    expect(screen.getByTestId('track-volume')).toBeDisabled();
  });

  it('ignores M, S and the speaker on a locked row, which still toggles its lock', async () => {
    seed([row(0, { lock: true }), row(1, { shallow: true })]);
    header(0);
    await fireEvent.click(screen.getByTestId('track-mute'));
    await fireEvent.click(screen.getByTestId('track-solo'));
    await fireEvent.click(screen.getByTestId('track-speaker'));
    await fireEvent.click(screen.getByTestId('track-lock'));
    expect(dispatched()).toEqual(['tracks/updateLock']);
    expect(get(tracks)[0].lock).toBe(false);
  });

  it('takes 150 as 100 and sends one volume change when the field is left, none when unchanged', async () => {
    seed(undefined, [sample({ track: 0 })]);
    header(0);
    const field = screen.getByTestId('track-volume') as HTMLInputElement;
    field.focus();
    expect(get(textFocus)).toBe(true);
    await fireEvent.input(field, { target: { value: '150' } });
    expect(field.value).toBe('100');
    await fireEvent.blur(field);
    expect(dispatched()).toEqual([]);
    await fireEvent.input(field, { target: { value: '42.4' } });
    await fireEvent.blur(field);
    expect(dispatched()).toEqual(['tracks/updateTrackVolume']);
    expect(get(tracks)[0].volume).toBe(42);
    field.blur();
    expect(get(textFocus)).toBe(false);
  });

  it('sends one volume change per slider gesture', async () => {
    vi.useFakeTimers();
    seed(undefined, [sample({ track: 0 })]);
    header(0);
    const slider = screen.getByTestId('range-slider');
    for (const v of ['90', '80', '70']) await fireEvent.input(slider, { target: { value: v } });
    vi.advanceTimersByTime(500);
    expect(dispatched()).toEqual(['tracks/updateTrackVolume']);
    expect(get(tracks)[0].volume).toBe(70);
  });

  it('renames the row once after a pause in typing, and never to an empty name', async () => {
    vi.useFakeTimers();
    header(0);
    const name = screen.getByTestId('track-name') as HTMLInputElement;
    await fireEvent.dblClick(name);
    await fireEvent.input(name, { target: { value: 'Ki' } });
    await fireEvent.input(name, { target: { value: 'Kick ' } });
    vi.advanceTimersByTime(1500);
    expect(dispatched()).toEqual(['tracks/renameTrack']);
    expect(get(tracks)[0].name).toBe('Kick');
    name.value = '';
    await fireEvent(name, new Event('input', { bubbles: true }));
    vi.advanceTimersByTime(1500);
    expect(actions.map((a) => [a.command, ...a.args])).toEqual([['tracks/renameTrack', 0, 'Kick ']]);
  });

  it('sends the name typed so far when the document is read, on Enter and on leaving the field', async () => {
    vi.useFakeTimers();
    header(0);
    const name = screen.getByTestId('track-name') as HTMLInputElement;
    const type = async (text: string) => {
      await fireEvent.dblClick(name);
      await fireEvent.input(name, { target: { value: text } });
    };
    await type('Kick');
    sendPendingEdits();
    expect(get(tracks)[0].name).toBe('Kick');
    await type('Snare');
    await fireEvent.keyDown(name, { key: 'Enter' });
    expect(get(tracks)[0].name).toBe('Snare');
    expect(name.readOnly).toBe(true);
    await type('Hat');
    await fireEvent.blur(name);
    expect(get(tracks)[0].name).toBe('Hat');
    vi.advanceTimersByTime(1500);
    sendPendingEdits();
    expect(dispatched()).toEqual(['tracks/renameTrack', 'tracks/renameTrack', 'tracks/renameTrack']);
  });

  it('keeps a volume being typed when a rename lands', async () => {
    vi.useFakeTimers();
    seed(undefined, [sample({ track: 0 })]);
    header(0);
    const name = screen.getByTestId('track-name') as HTMLInputElement;
    await fireEvent.dblClick(name);
    await fireEvent.input(name, { target: { value: 'Kick' } });
    const volume = screen.getByTestId('track-volume') as HTMLInputElement;
    await fireEvent.input(volume, { target: { value: '42' } });
    vi.advanceTimersByTime(1500);
    await tick();
    expect(get(tracks)[0].name).toBe('Kick');
    expect(volume.value).toBe('42');
    await fireEvent.blur(volume);
    expect(get(tracks)[0].volume).toBe(42);
  });

  it('drops a name still waiting when the header goes', async () => {
    vi.useFakeTimers();
    const { unmount } = render(TrackHeader, { number: 0, trackColor: 'bg-[#e92561]' });
    const name = screen.getByTestId('track-name') as HTMLInputElement;
    await fireEvent.dblClick(name);
    await fireEvent.input(name, { target: { value: 'Kick' } });
    unmount();
    vi.advanceTimersByTime(1500);
    sendPendingEdits();
    expect(dispatched()).toEqual([]);
  });

  it('selects its row on a press and offers "Delete Track" unless playing', async () => {
    const onselected = header(0);
    await fireEvent.mouseDown(screen.getByTestId('track-header'));
    expect(onselected).toHaveBeenCalledWith({ id: 0, y: 0 });
    expect(get(currentSelection)).toMatchObject({ type: SelectionType.Track, selection: { id: 0 } });
    expect(get(contextMenu)[0].items[0]).toMatchObject({ name: 'Delete Track', possible: true });
    playing.set(true);
    await fireEvent.mouseDown(screen.getByTestId('track-header'));
    const entry = get(contextMenu)[0].items[0];
    expect(entry.possible).toBe(false);
    entry.action?.();
    expect(dispatched()).toEqual([]);
  });
});

describe('the keyframe toolbar', () => {
  it('zooms only within 1/64 to 64', async () => {
    render(KeyframeToolbar);
    const store = tracker().stores.get('zoom')!;
    store.set(64);
    await fireEvent.click(screen.getByTestId('zoom-in'));
    store.set(1 / 64);
    await fireEvent.click(screen.getByTestId('zoom-out'));
    expect(actions).toEqual([]);
    store.set(1);
    await fireEvent.click(screen.getByTestId('zoom-in'));
    expect(get(zoom)).toBe(2);
  });

  it('adds a key at the cursor and removes it on the second press', async () => {
    seed(undefined, [sample({ duration: 2, keys: [key(0)] })]);
    cursor.set(1);
    render(KeyframeToolbar);
    await fireEvent.click(screen.getByTestId('add-remove-key'));
    expect(get(samples)[0].keys.map((k) => k.timestamp)).toEqual([0, 1]);
    await fireEvent.click(screen.getByTestId('add-remove-key'));
    expect(dispatched()).toEqual(['samples/addSampleKey', 'samples/removeKey']);
    expect(get(samples)[0].keys.map((k) => k.timestamp)).toEqual([0]);
  });

  it('moves the cursor and the selection to the next and previous keys', async () => {
    seed(undefined, [sample({ origin: 1, duration: 2, keys: [key(0, 100, 'a'), key(1, 100, 'b')] })]);
    render(KeyframeToolbar);
    await fireEvent.click(screen.getByTestId('next-key'));
    expect([get(cursor), (get(currentSelection)?.selection as { id: string }).id]).toEqual([1, 'a']);
    await fireEvent.click(screen.getByTestId('next-key'));
    expect(get(cursor)).toBe(2);
    await fireEvent.click(screen.getByTestId('next-key'));
    expect(get(cursor)).toBe(2);
    await fireEvent.click(screen.getByTestId('previous-key'));
    await tick();
    expect(get(cursor)).toBe(1);
  });
});
