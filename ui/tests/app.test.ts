import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { get } from 'svelte/store';
import App from '../src/App.svelte';
import { setTransport } from '$lib/bridge';
import { contextMenu, rootFontSize } from '$lib/shell/stores';
import { installFakeBridge } from './fake-bridge';
import { resizeElement } from './dom-fakes';

afterEach(() => {
  setTransport(undefined);
  rootFontSize.set(16);
});

describe('App', () => {
  it('lays out the header above the main area', () => {
    render(App);
    const root = screen.getByTestId('app-root');
    const [header, main] = Array.from(root.children);
    expect(header.tagName).toBe('HEADER');
    expect(main.tagName).toBe('MAIN');
    expect(main).toHaveClass('h-[calc(100vh-2.5rem)]', 'text-white', 'font-dmsans');
  });

  it('follows "resized" from its mount until it is unmounted', async () => {
    const fake = installFakeBridge();
    const view = render(App);
    await Promise.resolve();
    expect(fake.listenerCount('resized')).toBe(1);
    view.unmount();
    await Promise.resolve();
    expect(fake.listenerCount('resized')).toBe(0);
  });

  it('measures one rem with its probe', () => {
    render(App);
    const probe = screen.getByTestId('rem-probe');
    expect(probe).toHaveClass('h-4', 'w-4', 'absolute', '-left-10', '-top-10');
    resizeElement(probe, { width: 36, height: 36 });
    expect(get(rootFontSize)).toBe(36);
  });

  it('blocks the mouse back and forward buttons only', async () => {
    render(App);
    const main = screen.getByTestId('app-main');
    const results = [];
    for (const button of [0, 1, 2, 3, 4]) results.push(await fireEvent.mouseUp(main, { button }));
    // fireEvent answers false when the default action was prevented.
    expect(results).toEqual([true, true, true, false, false]);
  });

  it('empties the context menu on a press in the header', async () => {
    render(App);
    contextMenu.set([{ items: [{ name: 'Delete' }] }]);
    await fireEvent.mouseDown(screen.getByTestId('app-header'));
    expect(get(contextMenu)).toEqual([]);
  });
});
