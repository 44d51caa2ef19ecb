// The stores the title bar reads, put together: the state its menus are built from, with the
// undo and redo abilities of whichever tracker is current.
import { derived, type Readable } from 'svelte/store';
import { currentUser } from '$lib/account/user';
import type { Readable as AnyReadable } from '$lib/store/contract';
import type { Tracker } from '$lib/store/tracker';
import { location } from '$lib/router';
import { overlayPanel } from '$lib/page/stores';
import type { MenuState } from './titleMenus';

/** A flag of the current tracker that follows a change of tracker. */
export function trackerFlag(current: AnyReadable<Tracker>, pick: (t: Tracker) => AnyReadable<boolean>): Readable<boolean> {
  return derived(current, (tracker, set) => pick(tracker).subscribe(set), false);
}

export function menuState(current: AnyReadable<Tracker>): Readable<MenuState> {
  const canUndo = trackerFlag(current, (t) => t.canUndo);
  const canRedo = trackerFlag(current, (t) => t.canRedo);
  return derived([location, canUndo, canRedo, overlayPanel, currentUser], ([route, u, r, overlay, user]) => ({
    route,
    canUndo: u,
    canRedo: r,
    overlay,
    user,
  }));
}
