// Small stores the whole page shares: the context menu's groups, the text focus, the rem, the overlay.
import { writable } from 'svelte/store';
import type { MenuGroup } from './menu';

export type OverlayPanel = 'License' | 'Connection';

/** The groups the context menu shows; a component puts its own on the mouse press. */
export const contextMenu = writable<MenuGroup[]>([]);

/** True while a text field has the keyboard focus, so editing shortcuts stay quiet. */
export { textFocus } from './focus';

/** Pixels per rem, measured by the root component. */
export const rootFontSize = writable(16);

/** The panel the modal overlay shows, or null for none. */
export const overlayPanel = writable<OverlayPanel | null>(null);
