// Dragging library effects onto the timeline. One drag at a time in the whole interface:
// a source stores its data when pressed; a target receives it when the mouse is released
// over it. While a drag moves, an optional image follows the pointer.
import type { Action } from 'svelte/action';

export type Anchor = 'left' | 'middle' | 'right' | 'top' | 'bottom' | string;

export interface DropEvent<T = unknown> {
  x: number;
  y: number;
  /** Undefined when the release ended no drag (a plain click on the target). */
  data: T | undefined;
}

export interface DragOptions<T = unknown> {
  data?: T;
  image?: HTMLElement;
  onDragStart?: () => void;
  /** Given, it makes the element a drop target. */
  onDragStop?: (drop: DropEvent<T>) => void;
  targetClass?: string;
  position?: { x: Anchor; y: Anchor };
}

interface DragState {
  data: unknown;
  image: HTMLElement | undefined;
  imageWidth: number;
  classAdded: boolean;
}

const drag: DragState = { data: undefined, image: undefined, imageWidth: 0, classAdded: false };

/** Forgets any drag in progress (tests). */
export function resetDrag(): void {
  drag.data = undefined;
  drag.image = undefined;
  drag.imageWidth = 0;
  drag.classAdded = false;
}

/** The dragged data, while a drag is in progress. */
export const draggedData = (): unknown => drag.data;

/** Left (or top) edge of an image `size` long for a pointer at `at` in a window `room` long. */
function edge(anchor: Anchor, at: number, size: number, room: number, before: string, after: string): string {
  const limit = (v: number) => `${Math.round(Math.min(v, room - 1))}px`;
  if (anchor === before) return limit(at);
  if (anchor === 'middle') return limit(at - size / 2);
  if (anchor === after) return limit(at - size);
  return anchor;
}

/** Moves the image to the pointer; it shrinks at the window's right edge and never leaves it. */
function place(image: HTMLElement, e: MouseEvent, position: { x: Anchor; y: Anchor }): void {
  const width = Math.min(Math.max(window.innerWidth - e.clientX, 1), drag.imageWidth);
  image.style.width = `${width}px`;
  const height = image.getBoundingClientRect().height || image.offsetHeight || 0;
  image.style.left = edge(position.x, e.clientX, width, window.innerWidth, 'left', 'right');
  image.style.top = edge(position.y, e.clientY, height, window.innerHeight, 'top', 'bottom');
}

const widthOf = (image: HTMLElement): number =>
  image.getBoundingClientRect().width || parseFloat(image.style.width) || image.offsetWidth || 0;

const classes = (text: string | undefined) => (text ?? '').split(' ').filter((c) => c !== '');

export const dragAndDrop: Action<HTMLElement, DragOptions> = (node, initial) => {
  let options: DragOptions = initial ?? {};
  const position = () => options.position ?? { x: 'left', y: 'middle' };
  const isTarget = () => options.onDragStop !== undefined;

  const onPress = (e: MouseEvent) => {
    if (isTarget()) return;
    drag.data = options.data;
    options.onDragStart?.();
    if (options.image) {
      drag.image = options.image;
      drag.imageWidth = widthOf(options.image);
      // Hidden until the pointer moves: a press alone must not flash it at the pointer.
      options.image.style.visibility = 'hidden';
      place(options.image, e, position());
    }
  };
  const onMove = (e: MouseEvent) => {
    if (!drag.image) return;
    if (!isTarget()) {
      drag.image.style.visibility = 'visible';
      place(drag.image, e, position());
    } else if (!drag.classAdded) {
      node.classList.add(...classes(options.targetClass));
      drag.classAdded = true;
    }
  };
  const onRelease = (e: MouseEvent) => {
    if (!isTarget()) return;
    const under = document.elementsFromPoint?.(e.clientX, e.clientY) ?? [];
    const over = under.includes(node) || (e.target instanceof Node && node.contains(e.target));
    if (over) options.onDragStop?.({ x: e.clientX, y: e.clientY, data: drag.data });
    node.classList.remove(...classes(options.targetClass));
    drag.classAdded = false;
    drag.data = undefined;
    if (drag.image) drag.image.style.visibility = 'hidden';
    drag.image = undefined;
  };

  node.addEventListener('mousedown', onPress, true);
  document.addEventListener('mousemove', onMove, true);
  document.addEventListener('mouseup', onRelease, true);
  return {
    update(next) {
      options = next ?? {};
    },
    destroy() {
      node.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('mousemove', onMove, true);
      document.removeEventListener('mouseup', onRelease, true);
    },
  };
};
