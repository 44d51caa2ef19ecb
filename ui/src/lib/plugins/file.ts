// The back end's `file` plugin: saving and opening pattern files through its dialogs.
import { invoke, listen } from '$lib/bridge';
import type { FileName, Pattern } from '$lib/model/record';

export const SAVE_FILE = 'plugin:file|save_file';
export const LOAD_FILE = 'plugin:file|load_file';

/** The refusals: no file chosen, the file not readable or writable, or data the loader refused. */
export const NO_FILE = 'NoFile';
export const ACCESS_DENIED = 'AccessDenied';
export type FileError = typeof NO_FILE | typeof ACCESS_DENIED | { InvalidData: unknown };

export const hasInvalidData = (e: unknown): e is { InvalidData: unknown } =>
  e !== null && typeof e === 'object' && 'InvalidData' in e;

/** Writes the pattern to the file it came from when the back end knows it, else through the dialog; answers the file written. */
export const saveFile = (pattern: Pattern, file: FileName, forceAsk: boolean): Promise<FileName> =>
  invoke<FileName>(SAVE_FILE, { pattern, file, forceAsk });

/** Asks for a file and answers it with the pattern it holds, checked. */
export const loadFile = (): Promise<{ file: FileName; pattern: Pattern }> => invoke<{ file: FileName; pattern: Pattern }>(LOAD_FILE);

/** The event of a load once its file is chosen, before it is read: the file's size in bytes (0 when unknown). */
export const OPENING_FILE = 'opening_file';
export interface Opening {
  bytes: number;
}

/** Calls `handler` each time a load has its file chosen; resolves with the function that stops it. */
export const onOpeningFile = (handler: (opening: Opening) => void): Promise<() => void> =>
  listen<Opening | null>(OPENING_FILE, (e) => handler({ bytes: typeof e.payload?.bytes === 'number' ? e.payload.bytes : 0 }));
