// Dragging the view by pressing on the ruler's background or on an empty place of the lanes:
// dragging right shows later times; the view never goes past the scroll length.
import { get } from 'svelte/store';
import { scrollLength, timelineWidth, viewEnd, viewStart } from '$lib/session';
import { dragView } from '$lib/view/geometry';

export const currentView = () => ({ start: get(viewStart), end: get(viewEnd), width: get(timelineWidth) });

/** Follows the pointer from page x `fromX` until the button is released anywhere. */
export function startViewDrag(fromX: number, element: Element): void {
  let last = fromX;
  const onMove = (e: MouseEvent) => {
    const dx = e.clientX - last;
    last = e.clientX;
    const width = element.getBoundingClientRect().width || get(timelineWidth);
    if (width > 0 && dx !== 0) viewStart.set(dragView(currentView(), dx, width, get(scrollLength)));
  };
  const onUp = () => {
    window.removeEventListener('mousemove', onMove, true);
    window.removeEventListener('mouseup', onUp, true);
  };
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('mouseup', onUp, true);
}
