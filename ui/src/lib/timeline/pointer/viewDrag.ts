// Dragging the view by pressing on the ruler's background or on an empty place of the lanes:
// dragging right shows later times; the view never goes past the scroll length.
import { get } from 'svelte/store';
import { scrollLength, timelineWidth, viewEnd, viewStart } from '$lib/session';
import { dragView } from '$lib/view/geometry';

export const currentView = () => ({ start: get(viewStart), end: get(viewEnd), width: get(timelineWidth) });

let measured = new WeakMap<Element, DOMRect>();
let forgetting = 0;

/**
 * The element's box as laid out at its first reading in this frame. Pointer moves and wheel
 * steps come several to a frame, each changing the view: reading the box again after such a
 * change would make the page lay itself out once more before the frame.
 */
export function frameRect(element: Element): DOMRect {
  let rect = measured.get(element);
  if (!rect) {
    rect = element.getBoundingClientRect();
    measured.set(element, rect);
    forgetting ||= requestAnimationFrame(() => {
      forgetting = 0;
      measured = new WeakMap();
    });
  }
  return rect;
}

/** Follows the pointer from page x `fromX` until the button is released anywhere. */
export function startViewDrag(fromX: number, element: Element): void {
  let last = fromX;
  const onMove = (e: MouseEvent) => {
    const dx = e.clientX - last;
    last = e.clientX;
    const width = frameRect(element).width || get(timelineWidth);
    if (width > 0 && dx !== 0) viewStart.set(dragView(currentView(), dx, width, get(scrollLength)));
  };
  const onUp = () => {
    window.removeEventListener('mousemove', onMove, true);
    window.removeEventListener('mouseup', onUp, true);
  };
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('mouseup', onUp, true);
}
