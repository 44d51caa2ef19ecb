import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import EditorPage from '../../src/components/editor/EditorPage.svelte';
import { setTransport } from '$lib/bridge';
import { playing } from '$lib/editor/session';
import { KEYS_WARNING, OVERLAP_WARNING } from '$lib/editor/warnings';
import { SelectionType } from '$lib/model/enums';
import type { Pattern } from '$lib/pattern/record';
import { currentFile, currentSelection, samples, tracks, unsavedChanges } from '$lib/session';
import { textFocus } from '$lib/shell/stores';
import { toasts } from '$lib/shell/toasts';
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
  textFocus.set(false);
  playing.set(false);
  setTransport(undefined);
});

const settle = async () => {
  for (let i = 0; i < 6; i++) await tick();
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
    expect([...column.children].map((c) => c.getAttribute('data-testid'))).toEqual(['tools-bar', 'body-panel', 'timeline', 'transport']);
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
  const sounding = (n: number, muted = -1) => ({
    rows: [...Array.from({ length: n }, (_, i) => row(i, { muted: i === muted })), row(n, { shallow: true })],
    samples: Array.from({ length: n }, (_, i) => sample({ id: `s${i}`, track: i, origin: i * 0.1, duration: 2 })),
  });

  it('warns while more than five samples of audible tracks sound at once', async () => {
    seedDocument(sounding(6));
    render(EditorPage);
    await tick();
    expect(screen.getByTestId('overlap-warning')).toHaveTextContent(OVERLAP_WARNING);
    // A warning that goes fades out first.
    seedDocument(sounding(5));
    await waitFor(() => expect(screen.queryByTestId('overlap-warning')).toBeNull());
    seedDocument(sounding(6, 2));
    await tick();
    expect(screen.queryByTestId('overlap-warning')).toBeNull();
  });

  it('warns about a sample with more than 20 keys and envelope points, by name', async () => {
    const keys = Array.from({ length: 15 }, (_, i) => key(i * 0.1));
    const points = Array.from({ length: 8 }, (_, i) => point(i * 0.1 + 0.05));
    seedDocument({ samples: [sample({ name: 'Heartbeat', duration: 3, keys, waypoints: points })] });
    render(EditorPage);
    await tick();
    expect(screen.getByTestId('keys-warning')).toHaveTextContent(`${KEYS_WARNING}Heartbeat`);
    seedDocument({ samples: [sample({ keys, waypoints: points.slice(3) })] });
    await waitFor(() => expect(screen.queryByTestId('keys-warning')).toBeNull());
  });
});

describe('EditorPage shortcuts', () => {
  it('plays on Space from anywhere, but types it while a text field has the focus', async () => {
    bridge.handle('plugin:sdk|play', () => 3);
    render(EditorPage);
    await settle();
    textFocus.set(true);
    expect(await fireEvent.keyDown(window, { key: ' ' })).toBe(true);
    expect(bridge.calls.some((c) => c.name === 'plugin:sdk|play')).toBe(false);
    textFocus.set(false);
    expect(await fireEvent.keyDown(window, { key: ' ' })).toBe(false);
    await settle();
    expect(bridge.calls.find((c) => c.name === 'plugin:sdk|play')?.args).toMatchObject({ start: 0 });
    expect(get(playing)).toBe(true);
  });

  it('while typing keeps the samples on Backspace and deletes them on Delete', async () => {
    const s = sample({ id: 'a' });
    seedDocument({ samples: [s] });
    render(EditorPage);
    currentSelection.set({ type: SelectionType.Sample, selection: [s] });
    textFocus.set(true);
    await fireEvent.keyDown(window, { key: 'Backspace' });
    expect(get(samples)).toHaveLength(1);
    await fireEvent.keyDown(window, { key: 'Delete' });
    expect(get(samples)).toHaveLength(0);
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
