import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import ContextMenu from '../../src/components/titlebar/ContextMenu.svelte';
import type { MenuGroup } from '$lib/page/menu';

function groups() {
  const copy = vi.fn();
  const paste = vi.fn();
  const menus: MenuGroup[] = [
    { items: [{ name: 'Copy', shortcut: 'Ctrl+C', action: copy }, { name: 'Paste', shortcut: 'Ctrl+V', action: paste, possible: false }] },
    { items: [{ name: 'Delete' }] },
  ];
  return { menus, copy, paste };
}

const menu = () => screen.queryByTestId('context-menu');

describe('the context menu', () => {
  it('opens at the pointer on a right click anywhere, withholding the click from the web view and from others', async () => {
    const { menus } = groups();
    render(ContextMenu, { menus });
    const outer = vi.fn();
    document.addEventListener('contextmenu', outer);
    const target = document.createElement('div');
    document.body.append(target);
    const allowed = await fireEvent.contextMenu(target, { clientX: 120, clientY: 45 });
    document.removeEventListener('contextmenu', outer);
    target.remove();

    expect(allowed).toBe(false);
    expect(outer).not.toHaveBeenCalled();
    const shown = menu()!;
    expect(shown.style.left).toBe('120px');
    expect(shown.style.top).toBe('45px');
    expect(shown).toHaveClass('absolute', 'z-50', 'bg-dark', 'text-white');
    expect(shown.querySelectorAll('ul')).toHaveLength(2);
    expect(shown.querySelectorAll('hr')).toHaveLength(1);
    const rows = screen.getAllByRole('menuitem');
    expect(rows.map((r) => Array.from(r.children).map((c) => c.textContent))).toEqual([
      ['Copy', 'Ctrl+C'],
      ['Paste', 'Ctrl+V'],
      ['Delete', ''],
    ]);
    expect(rows[1]).toHaveClass('text-[#767676]');
  });

  it('runs an enabled item and hides; a disabled item does nothing and stays open', async () => {
    const { menus, copy, paste } = groups();
    render(ContextMenu, { menus });
    await fireEvent.contextMenu(document.body);
    await fireEvent.click(screen.getByRole('menuitem', { name: /Paste/ }));
    expect(paste).not.toHaveBeenCalled();
    expect(menu()).not.toBeNull();
    await fireEvent.click(screen.getByRole('menuitem', { name: /Copy/ }));
    expect(copy).toHaveBeenCalledOnce();
    expect(menu()).toBeNull();
  });

  it('hides on a press outside, moves on a right click elsewhere and hides on a right click inside', async () => {
    const { menus } = groups();
    render(ContextMenu, { menus });
    await fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    await fireEvent.mouseDown(menu()!.querySelector('button')!);
    expect(menu()).not.toBeNull();
    await fireEvent.mouseDown(document.body);
    expect(menu()).toBeNull();

    // A right click elsewhere: the press hides the menu, the click shows it at the new place.
    await fireEvent.contextMenu(document.body, { clientX: 10, clientY: 10 });
    await fireEvent.mouseDown(document.body, { button: 2 });
    await fireEvent.contextMenu(document.body, { clientX: 300, clientY: 200 });
    expect(menu()!.style.left).toBe('300px');

    // A right click inside: the press is inside, so the toggle hides it.
    const inside = screen.getAllByRole('menuitem')[0];
    await fireEvent.mouseDown(inside, { button: 2 });
    await fireEvent.contextMenu(inside);
    expect(menu()).toBeNull();
  });

  // jsdom's window is 1024 by 768; the menu measures 200 by 150.
  it.each([
    ['fits at the pointer', 100, 100, 100, 100],
    ['past the right edge: to the left of the pointer', 900, 100, 700, 100],
    ['past the bottom edge: above the pointer', 100, 700, 100, 550],
    ['past both: to the left of and above the pointer', 900, 700, 700, 550],
  ])('opens inside the window where it %s', async (_, clientX, clientY, left, top) => {
    const size = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 0, 200, 150));
    try {
      render(ContextMenu, { menus: groups().menus });
      await fireEvent.contextMenu(document.body, { clientX, clientY });
      const shown = menu()!;
      expect([shown.style.left, shown.style.top]).toEqual([`${left}px`, `${top}px`]);
      expect(shown.style.visibility).toBe('');
    } finally {
      size.mockRestore();
    }
  });
});
