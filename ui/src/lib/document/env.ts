// What the document commands read and set besides their own store: the unsaved flag, the
// selection, the cursor, the current file, the track rows, the palette and new identifiers.
import type { FileName } from '$lib/pattern/record';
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
export type FileChange = { before: FileName } | null;

/** Sets the current file when a command carries one; gives what undo needs. */
export function changeFile(env: CommandEnv, file: FileName | undefined): FileChange {
  if (file === undefined) return null;
  const before = env.getFile();
  env.setFile({ ...file });
  return { before: { ...before } };
}

export function restoreFile(env: CommandEnv, change: FileChange): void {
  if (change) env.setFile({ ...change.before });
}
