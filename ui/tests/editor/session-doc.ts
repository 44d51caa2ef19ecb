// Puts the program's editing session into a known state between tests: rows, samples, the
// brush intensity and the editing stores, without entries in the history.
import { vi } from 'vitest';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { BrushMode } from '$lib/model/enums';
import * as session from '$lib/session';
import { readStore } from '$lib/store/contract';
import { row } from '../model/fixtures';

export const tracker = () => readStore(session.currentTracker);

/**
 * Undoes the last step on the current tracker, and lets the view hear of it as the program
 * does once no more input comes (its timer run at once).
 */
export function undoHeard(): void {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  try {
    tracker().undo();
    vi.runOnlyPendingTimers();
  } finally {
    vi.useRealTimers();
  }
}

export function seedDocument({ rows = [row(0), row(1, { shallow: true, color: 'bg-[#fe6100]' })], samples = [], volume = 100 }: {
  rows?: TrackRow[];
  samples?: TimelineSample[];
  volume?: number;
} = {}): void {
  const t = tracker();
  t.stores.get('tracks')!.set(rows);
  t.stores.get('samples')!.set(samples);
  t.stores.get('volume')!.set(volume);
  session.currentSelection.set(undefined);
  session.cursor.set(0);
  session.clipboard.set(undefined);
  session.brushMode.set(BrushMode.Union);
  session.brushSize.set(100);
  session.selectedViews.set(['Left', 'Front', 'Right', 'Back']);
  session.viewStart.set(0);
}

/** Records every command dispatched on the current tracker from now on (it still runs). */
export function watchCommands() {
  const spy = vi.spyOn(tracker(), 'dispatch');
  return {
    names: () => spy.mock.calls.map(([action]) => action.command),
    actions: () => spy.mock.calls.map(([action]) => action),
    stop: () => spy.mockRestore(),
  };
}
