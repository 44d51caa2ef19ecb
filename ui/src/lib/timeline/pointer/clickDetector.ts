// Tells a click from a drag: a left release less than the drag threshold away from the
// press on the element, on both axes, raises "clickSamePlace" on it.
import type { Action } from 'svelte/action';
import { on } from 'svelte/events';
import { dragThreshold } from '$lib/model/constants';
import { listenShared } from '$lib/page/sharedListeners';

export interface SamePlace {
  x: number;
  y: number;
  button: number;
}

export const clickDetector: Action<HTMLElement | SVGElement, undefined, { onclickSamePlace: (e: CustomEvent<SamePlace>) => void }> = (
  node,
) => {
  let press: { x: number; y: number } | undefined;
  const onDown = (e: Event) => {
    const m = e as MouseEvent;
    press = { x: m.clientX, y: m.clientY };
  };
  const onUp = (e: Event) => {
    const m = e as MouseEvent;
    if (!press || m.button !== 0) return;
    if (Math.abs(m.clientX - press.x) >= dragThreshold || Math.abs(m.clientY - press.y) >= dragThreshold) return;
    node.dispatchEvent(new CustomEvent<SamePlace>('clickSamePlace', { detail: { x: m.clientX, y: m.clientY, button: m.button } }));
  };
  // A press seen once counts for the next release only, wherever that release happens.
  const forget = () => (press = undefined);
  // Through Svelte's own listeners, so that a child's handler that stops a press keeps it from here too;
  // the window's through one listener that every detector shares (there is one per envelope segment).
  const offs = [on(node, 'mousedown', onDown), on(node, 'mouseup', onUp), listenShared(window, 'mouseup', forget)];
  return {
    destroy: () => offs.forEach((off) => off()),
  };
};
