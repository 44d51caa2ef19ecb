// Short messages to the user: each toast stays its timeout (3000 ms unless told), then goes.
import { writable, type Readable } from 'svelte/store';
import { newId } from '$lib/model/ids';

export enum ToastType {
  Warning = 0,
  Success = 1,
}

export interface ToastMessage {
  id: string;
  type: ToastType;
  /** Normally a text; an error value from a command is shown as it comes. */
  message: unknown;
  timeout: number;
}

export const TOAST_TIMEOUT = 3000;

export interface Toasts extends Readable<ToastMessage[]> {
  warning(message: unknown, timeout?: number): string;
  success(message: unknown, timeout?: number): string;
}

export function createToasts(makeId: () => string = newId): Toasts {
  const list = writable<ToastMessage[]>([]);
  function add(type: ToastType, message: unknown, timeout = TOAST_TIMEOUT): string {
    const id = makeId();
    list.update((all) => [...all, { id, type, message, timeout }]);
    setTimeout(() => list.update((all) => all.filter((t) => t.id !== id)), timeout);
    return id;
  }
  return {
    subscribe: list.subscribe,
    warning: (message, timeout) => add(ToastType.Warning, message, timeout),
    success: (message, timeout) => add(ToastType.Success, message, timeout),
  };
}

/** The text a toast shows for its message: texts as they are, other values as JSON. */
export function toastText(message: unknown): string {
  if (typeof message === 'string') return message;
  if (message instanceof Error) return message.message;
  return JSON.stringify(message) ?? String(message);
}

export const toasts: Toasts = createToasts();
