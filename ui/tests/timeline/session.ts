// Puts the program's one editing session back to a known state between component tests, and
// gives the canvases of jsdom a recording 2D context.
import { vi } from 'vitest';
import { defaultTracks } from '$lib/document/rows';
import { trackPalette } from '$lib/model/palette';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { readStore } from '$lib/store/contract';
import type { Tracker, TrackerAction } from '$lib/store/tracker';
import * as session from '$lib/session';
import { loopPlayback, playbackTime, playing } from '$lib/playing/playback';
import { forgetStaged } from '$lib/playing/staging';
import { EditMode, editMode } from '$lib/timeline/pointer/editMode';
import { contextMenu, rootFontSize } from '$lib/page/stores';
import { previewTarget, previewVolume } from '$lib/library/preview';
import { resetDrag } from '$lib/library/dragAndDrop';

export const tracker = () => readStore(session.currentTracker);

/** Every action dispatched on the session's tracker since the last reset. */
export const actions: TrackerAction[] = [];
// Both ways of dispatching: at once, and with the view hearing later (a drag's release).
const original = { dispatch: tracker().dispatch, dispatchHeardLater: tracker().dispatchHeardLater };
for (const way of ['dispatch', 'dispatchHeardLater'] as const) {
  (tracker() as Pick<Tracker, typeof way>)[way] = (action) => {
    actions.push(action);
    original[way](action);
  };
}

/** The names of the commands dispatched since the last reset. */
export const dispatched = (): string[] => actions.map((a) => a.command);

export function seed(rows: TrackRow[] | undefined, samples: TimelineSample[] = []): void {
  tracker().stores.get('tracks')!.set(rows ?? defaultTracks(trackPalette));
  tracker().stores.get('samples')!.set(samples);
}

export function resetSession(width = 1000): void {
  seed(undefined, []);
  session.currentSelection.set(undefined);
  session.cursor.set(0);
  session.clipboard.set(undefined);
  session.viewStart.set(0);
  session.timelineWidth.set(width);
  const zoom = tracker().stores.get('zoom')!;
  zoom.set(1);
  playing.set(false);
  loopPlayback.set(false);
  playbackTime.set(0);
  // Each test's back end is a fresh one, which holds no staged pattern.
  forgetStaged();
  editMode.set(EditMode.Default);
  contextMenu.set([]);
  (document.activeElement as HTMLElement | null)?.blur();
  rootFontSize.set(16);
  previewTarget.set(undefined);
  previewVolume.set(100);
  resetDrag();
  actions.length = 0;
}

export interface PaintCall {
  name: string;
  args: unknown[];
}

/** Every canvas gets a context that records its calls into `painted`. */
export const painted: PaintCall[] = [];

function recordingContext(): CanvasRenderingContext2D {
  const target: Record<string, unknown> = {};
  return new Proxy(target, {
    get(obj, prop: string) {
      if (prop in obj) return obj[prop];
      if (prop === 'measureText') return () => ({ width: 40 });
      return (...args: unknown[]) => void painted.push({ name: prop, args });
    },
    set(obj, prop: string, value) {
      obj[prop] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation((() => recordingContext()) as never);

/** Mouse events at page positions. */
export function mouse(type: string, x = 0, y = 0, init: MouseEventInit = {}): MouseEvent {
  return new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, ...init });
}

/** Makes an element report a box in the page. */
export function placeBox(el: Element, box: { left: number; top: number; width: number; height: number }): void {
  el.getBoundingClientRect = () =>
    ({ ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height, toJSON: () => box }) as DOMRect;
}
