// The title bar's three menus: every item with its shortcut text, the rule that enables it and
// the action it runs. The shortcut texts are only shown; the keys are handled by the editor.
import type { SignedInUser } from '$lib/account/user';
import type { MenuGroup } from '$lib/page/menu';
import type { OverlayPanel } from '$lib/page/stores';

/** What decides which items are enabled. */
export interface MenuState {
  /** The path part of the location's fragment, e.g. "/home/0". */
  route: string;
  canUndo: boolean;
  canRedo: boolean;
  overlay: OverlayPanel | null;
  user: SignedInUser | null;
}

export interface MenuActions {
  newFile(): void;
  openFile(): void;
  saveFile(): void;
  saveAs(): void;
  exit(): void;
  undo(): void;
  redo(): void;
  about(): void;
  license(): void;
  logOut(): void;
  support(): void;
}

export type MenuName = 'file' | 'edit' | 'help';

export interface TitleMenu {
  name: MenuName;
  groups: MenuGroup[];
}

export function titleMenus(state: MenuState, actions: MenuActions): TitleMenu[] {
  const editing = state.route.includes('/home');
  return [
    {
      name: 'file',
      groups: [
        {
          items: [
            { name: 'New File', shortcut: 'Ctrl+N', possible: editing, action: actions.newFile },
            { name: 'Open File', shortcut: 'Ctrl+O', possible: editing, action: actions.openFile },
          ],
        },
        {
          items: [
            { name: 'Save File', shortcut: 'Ctrl+S', possible: editing, action: actions.saveFile },
            { name: 'Save as', possible: editing, action: actions.saveAs },
          ],
        },
        { items: [{ name: 'Exit', shortcut: 'Alt+F4', action: actions.exit }] },
      ],
    },
    {
      name: 'edit',
      groups: [
        {
          items: [
            { name: 'Undo', shortcut: 'Ctrl+Z', possible: state.canUndo, action: actions.undo },
            { name: 'Redo', shortcut: 'Ctrl+Y', possible: state.canRedo, action: actions.redo },
          ],
        },
      ],
    },
    {
      name: 'help',
      groups: [
        {
          items: [
            { name: 'About', action: actions.about },
            { name: 'License', possible: state.overlay !== 'License', action: actions.license },
            { name: 'Log out', shortcut: state.user?.email ?? '', possible: state.user !== null, action: actions.logOut },
            { name: 'Support', action: actions.support },
          ],
        },
      ],
    },
  ];
}
