// What the title bar's window buttons and move area ask of the back end.
import {
  CLOSE, DRAG, MAXIMIZE, MINIMIZE, UNMAXIMIZE, windowOperation, type WindowOperation, type WindowState,
} from '$lib/plugins/window';

export { CLOSE, DRAG, MAXIMIZE, MINIMIZE, UNMAXIMIZE };

/** The maximize button restores a maximized window and maximizes any other, fullscreen too. */
export function maximizeCommand(state: WindowState): WindowOperation {
  return state === 'Maximized' ? UNMAXIMIZE : MAXIMIZE;
}

/**
 * A press on the move area by its click count: the first moves the window, the second of a
 * double click maximizes or restores it (a fullscreen window stays as it is), later ones do
 * nothing.
 */
export function movePressCommand(clickCount: number, state: WindowState): WindowOperation | null {
  if (clickCount === 1) return DRAG;
  if (clickCount !== 2) return null;
  if (state === 'Maximized') return UNMAXIMIZE;
  if (state === 'Default') return MAXIMIZE;
  return null;
}

/** Runs a window command; a failure has nothing to show the user. */
export function windowCommand(name: WindowOperation): void {
  windowOperation(name).catch((error: unknown) => console.warn(`${name} failed`, error));
}
