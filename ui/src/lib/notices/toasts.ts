// Short messages to the user. Each toast lives for its timeout and is then removed; nothing
// else removes one, and several can be shown at once, oldest first.
import { writable, type Readable } from 'svelte/store';
import { newId } from '$lib/model/ids';

export enum ToastType {
  Warning = 0,
  Success = 1,
}

export interface ToastMessage {
  id: string;
  type: ToastType;
  /** Normally a text; an error value from a command is kept as it came. */
  message: unknown;
  /** Milliseconds. */
  timeout: number;
}

export const TOAST_TIMEOUT = 3000;

export interface Toasts extends Readable<ToastMessage[]> {
  /** Shows a warning; gives back its id. */
  warning(message: unknown, timeout?: number): string;
  /** Shows a success message; gives back its id. */
  success(message: unknown, timeout?: number): string;
}

/** A toast list of its own (tests); the program uses `toasts`. */
export function createToasts(makeId: () => string = newId): Toasts {
  const { subscribe, update } = writable<ToastMessage[]>([]);

  function add(type: ToastType, message: unknown, timeout: number): string {
    const id = makeId();
    update((list) => [...list, { id, type, message, timeout }]);
    setTimeout(() => update((list) => list.filter((t) => t.id !== id)), timeout);
    return id;
  }

  return {
    subscribe,
    warning: (message, timeout = TOAST_TIMEOUT) => add(ToastType.Warning, message, timeout),
    success: (message, timeout = TOAST_TIMEOUT) => add(ToastType.Success, message, timeout),
  };
}

export const toasts = createToasts();
