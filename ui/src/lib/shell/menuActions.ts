// What the title bar's menu items do in the program: the pattern flows and the tracker of the
// editing session, the About and licence panels, the account's log out and the back end's
// window and support commands.
import { logOut } from '$lib/account/user';
import { sendPendingEdits } from '$lib/document/pending';
import { application } from '$lib/plugins/application';
import * as session from '$lib/session';
import { readStore } from '$lib/store/contract';
import { showAbout } from './about';
import { overlayPanel } from '$lib/page/stores';
import type { MenuActions } from './titleMenus';
import { CLOSE, windowCommand } from './windowControls';

function save(forceAsk: boolean): void {
  sendPendingEdits();
  void session.savePattern(readStore(session.tracks), readStore(session.samples), readStore(session.currentFile), forceAsk);
}

function report(work: Promise<unknown>, what: string): void {
  work.catch((error: unknown) => console.warn(`${what} failed`, error));
}

/** An item that reads or replaces the document: it sees what a field still holds back. */
const withPendingEdits =
  (action: () => void) =>
  (): void => {
    sendPendingEdits();
    action();
  };

export const menuActions: MenuActions = {
  newFile: withPendingEdits(() => report(session.newFile(), 'New File')),
  openFile: withPendingEdits(() => void session.openPattern()),
  saveFile: () => save(false),
  saveAs: () => save(true),
  exit: withPendingEdits(() => windowCommand(CLOSE)),
  undo: withPendingEdits(() => readStore(session.currentTracker).undo()),
  redo: withPendingEdits(() => readStore(session.currentTracker).redo()),
  about: () => void showAbout(),
  license: () => overlayPanel.set('License'),
  logOut: () => report(logOut(), 'Log out'),
  support: () => report(application.redirectSupport(), 'Support'),
};
