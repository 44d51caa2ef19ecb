// The editor's keyboard shortcuts, on key-down anywhere in the window. With Ctrl or Meta
// held only the Ctrl rows apply. While a text field has the focus, typing never edits the
// document or moves the view behind it: letters, Space, Backspace, Delete, Home and End go
// to the field, and so do Ctrl+Z, Ctrl+Y, Ctrl+C and Ctrl+V (the field's own undo and
// clipboard). Ctrl+S, Ctrl+O, Ctrl+N and Ctrl+L act still.
import { get, type Readable, type Writable } from 'svelte/store';
import type { ClipboardContent, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import type { FileName } from '$lib/model/record';
import type { TrackerAction } from '$lib/store/tracker';
import { addKeyAction, copiedContent, deleteAction, loopAction, pasteAction } from './edits';

export interface ShortcutDeps {
  tracks: Readable<TrackRow[]>;
  samples: Readable<TimelineSample[]>;
  currentSelection: Readable<Selection | undefined>;
  cursor: Writable<number>;
  clipboard: Writable<ClipboardContent | undefined>;
  currentFile: Readable<FileName>;
  viewStart: Writable<number>;
  patternEnd: Readable<number>;
  secondsPerUnit: Readable<number>;
  textFocus: Readable<boolean>;
  playing: Readable<boolean>;
  canUndo: Readable<boolean>;
  canRedo: Readable<boolean>;
  dispatch(action: TrackerAction): void;
  undo(): void;
  redo(): void;
  savePattern(rows: readonly TrackRow[], samples: readonly TimelineSample[], file: FileName): Promise<unknown>;
  openPattern(): Promise<unknown>;
  newFile(): Promise<unknown>;
  /** Space: play when stopped, stop (repeat off) when playing, as the transport's button does. */
  togglePlay(): Promise<unknown>;
  newId(): string;
  /** Sends to the document what a field holds back (a track name being typed). */
  sendPendingEdits(): void;
}

export type KeyInput = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'preventDefault'>;

function dispatchIf(deps: ShortcutDeps, action: TrackerAction | undefined): void {
  if (action) deps.dispatch(action);
}

/** The Ctrl keys a focused text field keeps for its own text. */
const FIELD_KEYS = new Set(['z', 'y', 'c', 'v']);

/** Ctrl+Z and Ctrl+Y need Ctrl itself; the others take Ctrl or Meta. */
function withCommandKey(deps: ShortcutDeps, key: string, meta: boolean, focus: boolean): void {
  if (focus && FIELD_KEYS.has(key)) return;
  deps.sendPendingEdits();
  const selection = get(deps.currentSelection);
  const samples = get(deps.samples);
  switch (key) {
    case 'z':
      if (!meta && get(deps.canUndo)) deps.undo();
      return;
    case 'y':
      if (!meta && get(deps.canRedo)) deps.redo();
      return;
    case 's':
      void deps.savePattern(get(deps.tracks), samples, get(deps.currentFile));
      return;
    case 'o':
      void deps.openPattern();
      return;
    case 'n':
      void deps.newFile();
      return;
    case 'l':
      dispatchIf(deps, loopAction(selection, samples));
      return;
    case 'c': {
      const content = copiedContent(selection, samples);
      if (content) deps.clipboard.set(content);
      return;
    }
    case 'v':
      dispatchIf(deps, pasteAction(get(deps.clipboard), selection, samples, get(deps.tracks), get(deps.cursor), deps.newId));
      return;
  }
}

export function handleShortcut(deps: ShortcutDeps, event: KeyInput): void {
  const key = event.key.toLowerCase();
  const focus = get(deps.textFocus);
  if (event.ctrlKey || event.metaKey) {
    withCommandKey(deps, key, event.metaKey, focus);
    return;
  }
  if (focus) return;
  const playing = get(deps.playing);
  switch (key) {
    case ' ':
      event.preventDefault();
      void deps.togglePlay();
      return;
    case 'backspace':
    case 'delete':
      if (playing) return;
      dispatchIf(deps, deleteAction(get(deps.currentSelection), get(deps.samples), get(deps.tracks)));
      return;
    case 'home':
      deps.cursor.set(0);
      deps.viewStart.set(0);
      return;
    case 'end':
      deps.viewStart.set(Math.max(0, get(deps.patternEnd) - get(deps.secondsPerUnit)));
      return;
    case 'k':
      if (playing) return;
      dispatchIf(deps, addKeyAction(get(deps.currentSelection), get(deps.samples), get(deps.cursor), deps.newId));
      return;
  }
}
