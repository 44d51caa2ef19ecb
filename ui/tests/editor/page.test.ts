import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import EditorPage from '../../src/components/editor/EditorPage.svelte';
import { setTransport } from '$lib/bridge';
import { playing } from '$lib/editor/session';
import { SelectionType } from '$lib/model/enums';
import type { Pattern } from '$lib/model/record';
import { currentFile, currentSelection, cursor, samples, tracks, unsavedChanges } from '$lib/session';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, type FakeBridge } from '../fake-bridge';
import { key, point, row, sample } from '../model/fixtures';
import { seedDocument } from './session-doc';

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge({
    get_pattern: () => null,
    'plugin:sdk|connect_to_device': () => {
      throw new Refusal('NotConnected');
    },
    'plugin:library|get_sample_infos': (a) => ({ signalIndex: a.signalIndex, name: `Signal ${a.signalIndex}`, duration: 2 }),
  });
  seedDocument();
});
afterEach(() => {
  (document.activeElement as HTMLElement | null)?.blur();
  playing.set(false);
  setTransport(undefined);
});

// Lets the fake bridge's answers land and the page update (the launch pattern waits for the
// library's answer before it opens). Ticks, not a timer, so fake timers cannot stall it.
const settle = async () => {
  for (let i = 0; i < 20; i++) await tick();
};

const launch: Pattern = {
  duration: 2,
  tracks: [{ name: 'Pulse', volume: 80, samples: [{
    timestamp: 0.5, signalIndex: 7, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0, maxDuration: 2, repeatSpat: false,
    startCrop: 0, stopCrop: 0, spatKeyframes: [{ timestamp: 0, weights: Array(20).fill(40) }], volumeKeyframes: [],
  }] }],
  gui: { tracks: [{ muted: false, solo: false, lock: false, id: 0, color: null }] },
};

describe('EditorPage layout', () => {
  it('puts the library browser beside the editor column of tools bar, body panel and timeline', () => {
    render(EditorPage);
    const page = screen.getByTestId('editor-page');
    expect(page).toHaveClass('grid', 'grid-cols-[minmax(15.625rem,20vw)_1fr]', 'bg-black');
    expect(page.firstElementChild).toBe(screen.getByTestId('library-browser'));
    const column = screen.getByTestId('editor-column');
    expect(column).toHaveClass('grid-rows-[2.5rem_40%_1fr_4rem]', 'h-[calc(100vh-3.75rem)]', 'px-1.5');
    expect([...column.children].map((c) => c.getAttribute('data-testid'))).toEqual([
      'tools-bar', 'body-panel', 'timeline', 'transport', 'standing-warnings',
    ]);
    expect(screen.getByTestId('editor-strip')).toHaveClass('h-5', 'bg-light-dark');
  });

  it('shows one toast per message of the list', async () => {
    render(EditorPage);
    toasts.warning('first');
    toasts.success('second');
    await tick();
    const texts = screen.getAllByTestId('toast-message').map((t) => t.textContent);
    expect(texts.slice(-2)).toEqual(['first', 'second']);
  });
});

describe('EditorPage start-up', () => {
  it('opens the launch pattern with its file, leaving the document saved', async () => {
    bridge.handle('get_pattern', () => [launch, { fileName: 'pulse.opn', parent: '/home/me' }]);
    render(EditorPage);
    await settle();
    expect(get(samples)).toHaveLength(1);
    expect(get(samples)[0]).toMatchObject({ origin: 0.5, name: 'Signal 7' });
    expect(get(tracks)[0].name).toBe('Pulse');
    expect(get(currentFile)).toEqual({ fileName: 'pulse.opn', parent: '/home/me' });
    expect(get(unsavedChanges)).toBe(false);
  });

  it('shows a refused launch file as a warning and keeps the new document', async () => {
    currentFile.set({ fileName: '' });
    bridge.handle('get_pattern', () => {
      throw new Refusal({ InvalidData: 'Index unknown 204' });
    });
    render(EditorPage);
    await settle();
    expect(screen.getAllByTestId('toast-message').map((t) => t.textContent)).toContain('Index unknown 204');
    expect(get(samples)).toHaveLength(0);
    expect(get(currentFile)).toEqual({ fileName: '' });
    expect(get(unsavedChanges)).toBe(false);
  });

  it('shows the failure of get_pattern as a warning', async () => {
    bridge.handle('get_pattern', () => {
      throw new Refusal('boom');
    });
    render(EditorPage);
    await settle();
    expect(screen.getAllByTestId('toast-message').map((t) => t.textContent)).toContain('"boom"');
  });
});

describe('EditorPage standing warnings', () => {
  // A toast's fade-out, with a margin.
  const FADE = 400;
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
  });

  const sounding = (n: number, muted = -1) => ({
    rows: [...Array.from({ length: n }, (_, i) => row(i, { muted: i === muted })), row(n, { shallow: true })],
    samples: Array.from({ length: n }, (_, i) => sample({ id: `s${i}`, track: i, origin: i * 0.1, duration: 2 })),
  });

  it('warns while more than five samples of audible tracks sound at once', async () => {
    vi.useFakeTimers();
    seedDocument(sounding(6));
    render(EditorPage);
    await tick();
    expect(screen.getByTestId('overlap-warning')).toHaveTextContent('Limit of overlapping samples exceeded');
    // A warning that goes fades out first.
    seedDocument(sounding(5));
    await vi.advanceTimersByTimeAsync(FADE);
    expect(screen.queryByTestId('overlap-warning')).toBeNull();
    seedDocument(sounding(6, 2));
    await tick();
    expect(screen.queryByTestId('overlap-warning')).toBeNull();
  });

  it('warns about a sample with more than 20 keys and envelope points, by name', async () => {
    const keys = Array.from({ length: 15 }, (_, i) => key(i * 0.1));
    vi.useFakeTimers();
    const points = Array.from({ length: 8 }, (_, i) => point(i * 0.1 + 0.05));
    seedDocument({ samples: [sample({ name: 'Heartbeat', duration: 3, keys, waypoints: points })] });
    render(EditorPage);
    await tick();
    expect(screen.getByTestId('keys-warning')).toHaveTextContent('There is more than 20 keys on Heartbeat');
    seedDocument({ samples: [sample({ keys, waypoints: points.slice(3) })] });
    await vi.advanceTimersByTimeAsync(FADE);
    expect(screen.queryByTestId('keys-warning')).toBeNull();
  });
});

describe('EditorPage shortcuts', () => {
  it('plays on Space from anywhere, but types it while a text field has the focus', async () => {
    bridge.handle('plugin:sdk|play', () => 3);
    render(EditorPage);
    await settle();
    const search = screen.getByTestId('library-search-input');
    search.focus();
    expect(await fireEvent.keyDown(search, { key: ' ' })).toBe(true);
    expect(bridge.calls.some((c) => c.name === 'plugin:sdk|play')).toBe(false);
    search.blur();
    expect(await fireEvent.keyDown(window, { key: ' ' })).toBe(false);
    await settle();
    expect(bridge.calls.find((c) => c.name === 'plugin:sdk|play')?.args).toMatchObject({ start: 0 });
    expect(get(playing)).toBe(true);
  });

  it('keeps the document while typing in any text field, also after a press on a track header', async () => {
    const s = sample({ id: 'a', duration: 4 });
    seedDocument({ samples: [s] });
    render(EditorPage);
    await settle();
    currentSelection.set({ type: SelectionType.Sample, selection: [s] });
    cursor.set(1);
    // The transport's time field is shown (and focused) by a click on the time; it goes on leaving.
    await fireEvent.click(screen.getByTestId('transport-time'));
    for (const id of ['transport-time-field', 'library-search-input', 'track-volume', 'intensity-field']) {
      const field = screen.getAllByTestId(id)[0] as HTMLInputElement;
      field.disabled = false;
      field.focus();
      // A second press in the focused field crosses every other track header's outside press.
      await fireEvent.mouseDown(field);
      for (const k of ['Backspace', 'Delete', 'k', ' ']) await fireEvent.keyDown(field, { key: k });
      expect(get(samples), id).toEqual([s]);
      expect(bridge.calls.some((c) => c.name === 'plugin:sdk|play'), id).toBe(false);
    }
    (document.activeElement as HTMLElement).blur();
    currentSelection.set({ type: SelectionType.Sample, selection: [s] });
    await fireEvent.keyDown(window, { key: 'Delete' });
    expect(get(samples)).toHaveLength(0);
  });

  it('deletes the selected track with Backspace after a single press on its read-only name', async () => {
    seedDocument({ rows: [row(0), row(1)] });
    render(EditorPage);
    await settle();
    const name = screen.getAllByTestId('track-name')[1] as HTMLInputElement;
    await fireEvent.mouseDown(name);
    name.focus();
    await fireEvent.keyDown(name, { key: 'Backspace' });
    expect(get(tracks).map((r) => r.id)).not.toContain(1);
  });

  it('saves with Ctrl+S while a text field has the focus', async () => {
    render(EditorPage);
    await settle();
    const search = screen.getByTestId('library-search-input');
    search.focus();
    await fireEvent.keyDown(search, { key: 's', ctrlKey: true });
    await settle();
    expect(bridge.calls.some((c) => c.name.includes('save'))).toBe(true);
  });

  it('reports a play without a vest as "Vest not connected"', async () => {
    bridge.handle('plugin:sdk|play', () => {
      throw new Refusal('NotConnected');
    });
    render(EditorPage);
    await fireEvent.keyDown(window, { key: ' ' });
    await settle();
    expect(screen.getAllByTestId('toast-message').map((t) => t.textContent)).toContain('Vest not connected');
    expect(get(playing)).toBe(false);
  });
});
