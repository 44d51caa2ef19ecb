// Element actions shared by components.
import type { Action } from 'svelte/action';

export interface ContentRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Raises "outclick" on the element for every mouse button pressed outside it. */
export const clickOutside: Action<HTMLElement, undefined, { onoutclick: (e: CustomEvent<null>) => void }> = (
  node,
) => {
  // Capture phase: seen before any listener below can stop the press.
  const onPress = (event: MouseEvent) => {
    if (event.target instanceof Node && node.contains(event.target)) return;
    node.dispatchEvent(new CustomEvent('outclick', { detail: null }));
  };
  document.addEventListener('mousedown', onPress, true);
  return {
    destroy: () => document.removeEventListener('mousedown', onPress, true),
  };
};

/** Raises "sizeChanged" with the content rectangle when observing starts and on every resize. */
export const sizeObserver: Action<
  HTMLElement,
  undefined,
  { onsizeChanged: (e: CustomEvent<ContentRect>) => void }
> = (node) => {
  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const { x, y, width, height } = entry.contentRect;
      node.dispatchEvent(new CustomEvent<ContentRect>('sizeChanged', { detail: { x, y, width, height } }));
    }
  });
  observer.observe(node);
  return {
    destroy: () => observer.disconnect(),
  };
};
