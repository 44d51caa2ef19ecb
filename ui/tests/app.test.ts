import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import App from '../src/App.svelte';
import { setTransport } from '$lib/bridge';
import { currentUser } from '$lib/account/user';
import { push } from '$lib/router';
import { contextMenu, rootFontSize } from '$lib/page/stores';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, type Handler } from './fake-bridge';
import { resizeElement } from './dom-fakes';
import { toastLog } from './toast-log';

const USB_WARNING = 'Error writing udev rules. You will not be able to use USB';
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  setTransport(undefined);
  rootFontSize.set(16);
  currentUser.set(null);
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

describe('App routes', () => {
  it('goes to "/login/" at start whatever route the page was loaded with', async () => {
    window.location.hash = '#/home/0';
    currentUser.set({ uid: 'u', email: null });
    render(App);
    await tick();
    expect(window.location.hash).toBe('#/login/');
    expect(screen.getByTestId('login-page')).toBeInTheDocument();
    expect(screen.queryByTestId('editor-page')).toBeNull();
  });

  it('keeps the main area empty on "/home/0" without a user, and opens the editor once one signs in', async () => {
    render(App);
    push('/home/0');
    await tick();
    expect(screen.getByTestId('app-main')).toBeEmptyDOMElement();
    currentUser.set({ uid: 'u', email: 'ada@example.com' });
    await tick();
    expect(screen.getByTestId('editor-page')).toBeInTheDocument();
    currentUser.set(null);
    await tick();
    expect(screen.getByTestId('app-main')).toBeEmptyDOMElement();
    push('/anything');
    await tick();
    expect(screen.getByTestId('login-page')).toBeInTheDocument();
  });

  it('puts the title bar in the header and shows the context menu with the groups of the store', async () => {
    render(App);
    expect(screen.getByTestId('app-header')).toContainElement(screen.getByTestId('title-bar'));
    contextMenu.set([{ items: [{ name: 'Delete', shortcut: 'Del' }] }]);
    await fireEvent.contextMenu(screen.getByTestId('app-main'), { clientX: 5, clientY: 5 });
    expect(screen.getByTestId('context-menu')).toHaveTextContent('Delete');
  });
});

describe('App USB check', () => {
  // Counts what was shown during the test, however soon a toast expires.
  let log: ReturnType<typeof toastLog>;
  beforeEach(() => {
    log = toastLog(toasts);
  });
  afterEach(() => log.stop());

  it.each<[string, Handler]>([
    ['answers false', () => false],
    ['fails', () => {
      throw new Refusal('no rules');
    }],
  ])('warns once when can_use_usb %s', async (_, handler) => {
    const fake = installFakeBridge({ can_use_usb: handler });
    render(App);
    await flush();
    expect(fake.calls.filter((c) => c.name === 'can_use_usb')).toHaveLength(1);
    expect(log.messages).toEqual([USB_WARNING]);
  });

  it('shows nothing when USB can be used', async () => {
    installFakeBridge({ can_use_usb: () => true });
    render(App);
    await flush();
    expect(log.messages).toEqual([]);
  });
});
