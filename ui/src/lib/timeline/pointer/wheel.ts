// The wheel over the ruler or the lanes: Ctrl or Meta zooms about the pointer, Shift pans by
// a tenth of the view, and neither scrolls the rows nor zooms the page; without these keys the
// view stays (the lanes scroll by themselves).
import type { Action } from 'svelte/action';
import { get } from 'svelte/store';
import { actionCreator } from '$lib/store/tracker';
import { dispatch, secondsPerUnit, viewStart, zoom } from '$lib/session';
import { wheelPan, wheelZoom } from '$lib/view/geometry';
import { currentView, frameRect } from './viewDrag';

export const zoomIn = actionCreator('zoom/zoom');
export const zoomOut = actionCreator('zoom/deZoom');

/** Handles one wheel event over `element`; true when the view changed. */
export function timelineWheel(e: WheelEvent, element: Element): boolean {
  const view = currentView();
  if (e.ctrlKey || e.metaKey) {
    const box = frameRect(element);
    const width = box.width || view.width;
    const step = wheelZoom(view, get(zoom), get(secondsPerUnit), e.clientX - box.left, width, e.deltaY);
    if (!step) return false;
    viewStart.set(step.viewStart);
    dispatch(step.command === 'zoom' ? zoomIn() : zoomOut());
    return true;
  }
  if (e.shiftKey) {
    viewStart.set(wheelPan(view, e.deltaX, e.deltaY));
    return true;
  }
  return false;
}

/**
 * The wheel listener of the ruler and the lanes. It is not passive: a wheel step that zooms
 * or pans the view is kept from also scrolling the rows (or zooming the page).
 */
export const viewWheel: Action<HTMLElement> = (node) => {
  const onWheel = (e: WheelEvent) => {
    if (e.ctrlKey || e.metaKey || e.shiftKey) e.preventDefault();
    timelineWheel(e, node);
  };
  node.addEventListener('wheel', onWheel, { passive: false });
  return { destroy: () => node.removeEventListener('wheel', onWheel) };
};
