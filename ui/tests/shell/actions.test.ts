import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent } from '@testing-library/svelte';
import type { ActionReturn } from 'svelte/action';
import { clickOutside, sizeObserver } from '$lib/page/actions';
import { observersOf, resizeElement } from '../dom-fakes';

afterEach(() => {
  document.body.innerHTML = '';
});

function attach(action: (node: HTMLElement) => unknown, node: HTMLElement) {
  return action(node) as ActionReturn;
}

function layout() {
  document.body.innerHTML = '<div id="box"><span id="inner"></span></div><div id="other"></div>';
  const [box, inner, other] = ['box', 'inner', 'other'].map((id) => document.getElementById(id)!);
  return { box, inner, other };
}

describe('clickOutside', () => {
  it('raises "outclick" for every button pressed outside the element, never inside', async () => {
    const { box, inner, other } = layout();
    const seen = vi.fn();
    box.addEventListener('outclick', seen);
    attach(clickOutside, box);
    await fireEvent.mouseDown(inner);
    await fireEvent.mouseDown(box);
    expect(seen).not.toHaveBeenCalled();
    await fireEvent.mouseDown(other, { button: 0 });
    await fireEvent.mouseDown(other, { button: 2 });
    await fireEvent.mouseDown(document.body, { button: 1 });
    expect(seen).toHaveBeenCalledTimes(3);
  });

  it('sees the press before a listener that stops it', async () => {
    const { box, other } = layout();
    const seen = vi.fn();
    box.addEventListener('outclick', seen);
    other.addEventListener('mousedown', (e) => e.stopPropagation(), true);
    attach(clickOutside, box);
    await fireEvent.mouseDown(other);
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it('stops when the action is removed', async () => {
    const { box, other } = layout();
    const seen = vi.fn();
    box.addEventListener('outclick', seen);
    attach(clickOutside, box).destroy?.();
    await fireEvent.mouseDown(other);
    expect(seen).not.toHaveBeenCalled();
  });
});

describe('sizeObserver', () => {
  it('raises "sizeChanged" with the content rectangle until removed', () => {
    const { box } = layout();
    const seen: unknown[] = [];
    box.addEventListener('sizeChanged', (e) => seen.push((e as CustomEvent).detail));
    const action = attach(sizeObserver, box);
    expect(observersOf(box)).toBe(1);
    resizeElement(box, { x: 2, y: 3, width: 16, height: 36 });
    expect(seen).toEqual([{ x: 2, y: 3, width: 16, height: 36 }]);
    action.destroy?.();
    expect(observersOf(box)).toBe(0);
  });
});
