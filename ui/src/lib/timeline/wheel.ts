// The wheel over the ruler or the lanes: Ctrl or Meta zooms about the pointer, Shift pans by
// a tenth of the view; without these keys the view stays (the lanes scroll by themselves).
import { get } from 'svelte/store';
import { actionCreator } from '$lib/store/tracker';
import { dispatch, secondsPerUnit, viewStart, zoom } from '$lib/session';
import { wheelPan, wheelZoom } from '$lib/view/geometry';
import { currentView } from './viewDrag';

export const zoomIn = actionCreator('zoom/zoom');
export const zoomOut = actionCreator('zoom/deZoom');

/** Handles one wheel event over `element`; true when the view changed. */
export function timelineWheel(e: WheelEvent, element: Element): boolean {
  const view = currentView();
  if (e.ctrlKey || e.metaKey) {
    const box = element.getBoundingClientRect();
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
