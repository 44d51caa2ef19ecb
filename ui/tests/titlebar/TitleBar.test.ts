import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import TitleBar from '../../src/components/titlebar/TitleBar.svelte';
import { setTransport } from '$lib/bridge';
import { currentUser, setSignOut } from '$lib/account/user';
import * as session from '$lib/session';
import { readStore } from '$lib/store/contract';
import { push } from '$lib/router';
import { overlayPanel } from '$lib/page/stores';
import { windowState } from '$lib/shell/windowState';
import { installFakeBridge, type FakeBridge } from '../fake-bridge';

let fake: FakeBridge;

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const names = () => fake.calls.map((c) => c.name);
const tracker = () => readStore(session.currentTracker);

async function openMenu(name: string) {
  await fireEvent.mouseOver(screen.getByTestId(`menu-${name}`));
  await fireEvent.click(screen.getByTestId(`menu-${name}`));
  return screen.getByTestId(`menu-${name}-dropdown`);
}

const text = (el: Element) => (el.textContent ?? '').replace(/\s+/g, ' ').trim();

function item(name: string) {
  return screen.getByRole('menuitem', { name: new RegExp(`^${name}`) });
}

/** Sets the window state the way the program does: a "resized" event and the check's answer. */
async function windowIs(state: string) {
  fake.handle('plugin:window|check_size', () => state);
  const stop = await windowState.init();
  fake.fire('resized', null);
  await flush();
  await flush();
  stop();
  expect(get(windowState)).toBe(state);
  fake.calls.length = 0;
}

beforeEach(() => {
  fake = installFakeBridge({
    'plugin:window|drag': () => null,
    'plugin:window|maximize': () => null,
    'plugin:window|unmaximize': () => null,
    'plugin:window|minimize': () => null,
    'plugin:window|close': () => null,
    'plugin:file|load_file': () => new Promise(() => {}),
    'plugin:file|save_file': ({ file }) => file,
    'plugin:sdk|get_orv_version': () => null,
    redirect_support: () => null,
    ask_continue: () => false,
  });
  push('/home/0');
});

afterEach(async () => {
  while (get(tracker().canUndo)) tracker().undo();
  session.unsavedChanges.set(false);
  session.currentFile.set({ fileName: '' });
  currentUser.set(null);
  overlayPanel.set(null);
  await windowIs('Default');
  setTransport(undefined);
});

describe('the title bar', () => {
  it('lays out the logo, the three menus, the move area and the window buttons', () => {
    render(TitleBar);
    const bar = screen.getByTestId('title-bar');
    expect(bar).toHaveClass('flex', 'h-10', 'bg-light-dark', 'text-white', 'items-center');
    expect(screen.getByTestId('logo-mark')).toHaveClass('h-4', 'w-4', 'ml-3', 'mr-4', 'text-[#FFB000]');
    expect(within(screen.getByTestId('menu-bar')).getAllByRole('button').map((b) => b.textContent?.trim())).toEqual([
      'File',
      'Edit',
      'Help',
    ]);
    expect(Array.from(bar.querySelectorAll('button[title]')).map((b) => b.getAttribute('title'))).toEqual([
      'minimize',
      'maximize',
      'close',
    ]);
    expect(bar.querySelector('#maximize')).toHaveAttribute('title', 'maximize');
  });

  it('shows "Untitled.opn" for a new document, then "*" once it changes, and the file name once saved', async () => {
    render(TitleBar);
    const title = screen.getByTestId('file-title');
    expect(title.textContent?.trim()).toBe('Untitled.opn');
    session.dispatch(session.trackedStores.tracks.actions.addTrack());
    await tick();
    expect(title.textContent?.trim()).toBe('Untitled.opn*');
    session.currentFile.set({ fileName: 'waves.opn', parent: '/tmp' });
    session.unsavedChanges.set(false);
    await tick();
    expect(title.textContent?.trim()).toBe('waves.opn');
  });

  it.each([
    // state, click count, command
    ['Default', 1, 'plugin:window|drag'],
    ['Maximized', 1, 'plugin:window|drag'],
    ['Default', 2, 'plugin:window|maximize'],
    ['Maximized', 2, 'plugin:window|unmaximize'],
    ['Fullscreen', 2, undefined],
    ['Default', 3, undefined],
  ])('a press on the move area of a %s window with click count %i asks %s', async (state, detail, command) => {
    await windowIs(state);
    render(TitleBar);
    await fireEvent.mouseDown(screen.getByTestId('move-area'), { detail });
    await flush();
    expect(names()).toEqual(command ? [command] : []);
  });

  it.each([
    ['Default', 'maximize', 'plugin:window|maximize'],
    ['Fullscreen', 'maximize', 'plugin:window|maximize'],
    ['Maximized', 'unmaximize', 'plugin:window|unmaximize'],
  ])('the maximize button of a %s window is titled "%s" and asks %s', async (state, title, command) => {
    await windowIs(state);
    render(TitleBar);
    const button = document.getElementById('maximize')!;
    expect(button).toHaveAttribute('title', title);
    expect(within(button).getByTestId(state === 'Maximized' ? 'window-icon-restore' : 'window-icon-maximize')).toBeTruthy();
    await fireEvent.click(button);
    await fireEvent.click(screen.getByTitle('minimize'));
    await fireEvent.click(screen.getByTitle('close'));
    expect(names()).toEqual([command, 'plugin:window|minimize', 'plugin:window|close']);
  });
});

describe('the title bar menus', () => {
  it('opens and closes on clicks of a menu button, and closes on a press outside the menu bar', async () => {
    render(TitleBar);
    expect(screen.queryByRole('menu')).toBeNull();
    await openMenu('file');
    await fireEvent.click(screen.getByTestId('menu-file'));
    expect(screen.queryByRole('menu')).toBeNull();
    await openMenu('file');
    await fireEvent.mouseDown(screen.getByTestId('file-title'));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('switches the drop-down when the pointer moves from file to edit while open, and not while closed', async () => {
    render(TitleBar);
    await fireEvent.mouseOver(screen.getByTestId('menu-help'));
    expect(screen.queryByRole('menu')).toBeNull();
    await openMenu('file');
    await fireEvent.mouseOver(screen.getByTestId('menu-edit'));
    expect(screen.queryByTestId('menu-file-dropdown')).toBeNull();
    expect(within(screen.getByTestId('menu-edit-dropdown')).getAllByRole('menuitem').map(text)).toEqual([
      'Undo (Ctrl+Z)',
      'Redo (Ctrl+Y)',
    ]);
    await fireEvent.focus(screen.getByTestId('menu-help'));
    expect(screen.getByTestId('menu-help-dropdown')).toBeTruthy();
  });

  it('greys the file items but "Exit" on the login route, and they do nothing', async () => {
    push('/login/');
    render(TitleBar);
    const menu = await openMenu('file');
    expect(menu.querySelectorAll('hr')).toHaveLength(2);
    for (const name of ['New File', 'Open File', 'Save File', 'Save as']) {
      expect(item(name)).toHaveAttribute('aria-disabled', 'true');
      expect(item(name)).toHaveClass('text-[#9ca3af]');
      expect(item(name)).not.toHaveClass('hover:bg-black');
      await fireEvent.click(item(name));
      expect(screen.queryByRole('menu')).toBeNull();
      await openMenu('file');
    }
    await flush();
    expect(names()).toEqual([]);
    expect(get(tracker().canUndo)).toBe(false);
    expect(item('Exit')).toHaveAttribute('aria-disabled', 'false');
    await fireEvent.click(item('Exit'));
    expect(names()).toEqual(['plugin:window|close']);
  });

  it('runs the file flows on the editor route: save to the current file, save with the dialog, open, new', async () => {
    session.currentFile.set({ fileName: 'a.opn', parent: '/p' });
    render(TitleBar);
    await openMenu('file');
    expect(text(item('Save File'))).toBe('Save File (Ctrl+S)');
    await fireEvent.click(item('Save File'));
    await openMenu('file');
    await fireEvent.click(item('Save as'));
    await openMenu('file');
    await fireEvent.click(item('Open File'));
    await flush();
    const saves = fake.calls.filter((c) => c.name === 'plugin:file|save_file').map((c) => [c.args.file, c.args.forceAsk]);
    expect(saves).toEqual([
      [{ fileName: 'a.opn', parent: '/p' }, false],
      [{ fileName: 'a.opn', parent: '/p' }, true],
    ]);
    expect(names()).toContain('plugin:file|load_file');

    // New File with unsaved changes asks first; the refusal keeps the document.
    session.dispatch(session.trackedStores.tracks.actions.addTrack());
    const rows = get(session.tracks);
    await openMenu('file');
    await fireEvent.click(item('New File'));
    await flush();
    expect(names()).toContain('ask_continue');
    expect(get(session.tracks)).toBe(rows);
  });

  it('enables Undo and Redo by the current tracker and runs them on it', async () => {
    render(TitleBar);
    await openMenu('edit');
    expect(item('Undo')).toHaveAttribute('aria-disabled', 'true');
    await fireEvent.click(item('Undo'));
    session.dispatch(session.trackedStores.tracks.actions.addTrack());
    await openMenu('edit');
    expect(item('Undo')).toHaveAttribute('aria-disabled', 'false');
    expect(item('Redo')).toHaveAttribute('aria-disabled', 'true');
    await fireEvent.click(item('Undo'));
    expect(get(session.tracks)).toHaveLength(2);
    await openMenu('edit');
    expect(item('Redo')).toHaveAttribute('aria-disabled', 'false');
    await fireEvent.click(item('Redo'));
    expect(get(session.tracks)).toHaveLength(3);
  });

  it('greys "License" while the licence is shown, and shows it when chosen', async () => {
    render(TitleBar);
    await openMenu('help');
    expect(item('License')).toHaveAttribute('aria-disabled', 'false');
    await fireEvent.click(item('License'));
    expect(get(overlayPanel)).toBe('License');
    await openMenu('help');
    expect(item('License')).toHaveAttribute('aria-disabled', 'true');
    overlayPanel.set('Connection');
    await tick();
    expect(item('License')).toHaveAttribute('aria-disabled', 'false');
  });

  it('shows the signed-in e-mail beside "Log out" and logs out; without a user the row is grey and bare', async () => {
    const signOut = vi.fn(async () => currentUser.set(null));
    setSignOut(signOut);
    render(TitleBar);
    await openMenu('help');
    expect(text(item('Log out'))).toBe('Log out');
    expect(item('Log out')).toHaveAttribute('aria-disabled', 'true');
    await fireEvent.click(item('Log out'));
    expect(signOut).not.toHaveBeenCalled();

    currentUser.set({ uid: 'u1', email: 'ada@example.com' });
    await openMenu('help');
    expect(within(item('Log out')).getByTestId('shortcut').textContent).toBe('(ada@example.com)');
    await fireEvent.click(item('Log out'));
    expect(signOut).toHaveBeenCalledOnce();
  });

  it('asks the back end for About and Support', async () => {
    render(TitleBar);
    await openMenu('help');
    await fireEvent.click(item('About'));
    await openMenu('help');
    await fireEvent.click(item('Support'));
    await flush();
    expect(names()).toEqual(['plugin:sdk|get_orv_version', 'redirect_support']);
  });
});
