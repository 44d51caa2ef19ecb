// What the document commands read and set besides their own store: the unsaved flag, the
// selection, the cursor, the current file, the track rows, the palette and new identifiers.
import type { FileName } from '$lib/model/record';
import type { Selection, TrackRow } from '$lib/model/types';

export interface CommandEnv {
  getFlag(): boolean;
  /** Also tells the back end (the "unsaved" event). */
  setFlag(value: boolean): void;
  getSelection(): Selection | undefined;
  setSelection(selection: Selection | undefined): void;
  setCursor(time: number): void;
  getFile(): FileName;
  setFile(file: FileName): void;
  /** The rows of the tracker's `tracks` store. */
  rows(): readonly TrackRow[];
  palette: readonly string[];
  newId(): string;
}

/** A change of the current file made by a document command, kept for its undo. */
export type FileChange = { before: FileName; given: FileName } | null;

// The file a redo of a command gives back, by the file argument of that command's action (each
// action has its own copy): the current file when the command was undone. A document saved
// under another name after an Open (Save As) is that file again after an undo and a redo, not
// the file first opened.
const redoFiles = new WeakMap<FileName, FileName>();

/** Sets the current file when a command carries one; gives what undo needs. */
export function changeFile(env: CommandEnv, file: FileName | undefined): FileChange {
  if (file === undefined) return null;
  const before = env.getFile();
  env.setFile({ ...(redoFiles.get(file) ?? file) });
  return { before: { ...before }, given: file };
}

export function restoreFile(env: CommandEnv, change: FileChange): void {
  if (!change) return;
  redoFiles.set(change.given, { ...env.getFile() });
  env.setFile({ ...change.before });
}
