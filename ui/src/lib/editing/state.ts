// The editing state around the document: selection, edit cursor, clipboard, unsaved flag,
// brush settings and the current file.
import { writable, type Readable, type Writable } from 'svelte/store';
import { BrushMode } from '$lib/model/enums';
import type { ClipboardContent, Selection } from '$lib/model/types';
import type { FileName } from '$lib/model/record';

export type BodyView = 'Left' | 'Front' | 'Right' | 'Back';

export interface UnsavedFlag extends Readable<boolean> {
  /** Tells the back end ("unsaved", true or false) first, then stores the value. */
  set(value: boolean): void;
}

export interface CurrentFile extends Readable<FileName> {
  /** Tells the back end ("current_file", the file's name) first, then stores the record. */
  set(file: FileName): void;
}

export interface EditingState {
  currentSelection: Writable<Selection | undefined>;
  cursor: Writable<number>;
  clipboard: Writable<ClipboardContent | undefined>;
  unsavedChanges: UnsavedFlag;
  brushMode: Writable<BrushMode>;
  brushSize: Writable<number>;
  selectedViews: Writable<BodyView[]>;
  currentFile: CurrentFile;
}

export type Send = (event: string, payload: unknown) => void;

export function unsavedFlag(send: Send): UnsavedFlag {
  const flag = writable(false);
  return {
    subscribe: flag.subscribe,
    set(value) {
      send('unsaved', value === true);
      flag.set(value);
    },
  };
}

/**
 * The current file. Every change of it, whoever makes it (an open, a save, New File, the undo
 * and redo of those), reaches the back end, whose window title shows its name.
 */
export function currentFile(send: Send): CurrentFile {
  const file = writable<FileName>({ fileName: '' });
  return {
    subscribe: file.subscribe,
    set(value) {
      send('current_file', value.fileName);
      file.set(value);
    },
  };
}

export function createEditingState(send: Send): EditingState {
  return {
    currentSelection: writable(undefined),
    cursor: writable(0),
    clipboard: writable(undefined),
    unsavedChanges: unsavedFlag(send),
    brushMode: writable(BrushMode.Union),
    brushSize: writable(100),
    selectedViews: writable(['Left', 'Front', 'Right', 'Back']),
    currentFile: currentFile(send),
  };
}
