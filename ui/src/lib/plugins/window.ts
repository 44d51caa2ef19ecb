// The back end's `window` plugin: the main window's buttons, move area and size state.
import { invoke } from '$lib/bridge';

export type WindowState = 'Maximized' | 'Fullscreen' | 'Default';

export const MINIMIZE = 'plugin:window|minimize';
export const MAXIMIZE = 'plugin:window|maximize';
export const UNMAXIMIZE = 'plugin:window|unmaximize';
export const CLOSE = 'plugin:window|close';
export const DRAG = 'plugin:window|drag';
export const CHECK_SIZE = 'plugin:window|check_size';

/** One of the window operations above, all without arguments or answer. */
export type WindowOperation = typeof MINIMIZE | typeof MAXIMIZE | typeof UNMAXIMIZE | typeof CLOSE | typeof DRAG;

export const windowOperation = (name: WindowOperation): Promise<unknown> => invoke(name);

export const checkSize = (): Promise<WindowState> => invoke<WindowState>(CHECK_SIZE);
