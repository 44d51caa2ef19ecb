// The signed-in editor at 1920x1080, driven through the web view's inspector:
// {run(source, ...args), until(...), answer(...lines), menu(menu, item), open(file, tracks), inspector, stop()}.
// A WebDriver session on the program made its steps slower (measured: a median of 109 ms at
// 20 samples under WebDriver against 72 ms driven so, in one run), so the benchmarks that time
// the page have none. Signing in needs the local sign-in service (QS_AUTH_EMULATOR).
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { settle } from './inspector.mjs';
import { PRESS, SHOWS, startTracedApp, TYPE } from './traced-app.mjs';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { simDir, until } = await e2e('editor.js');
const { createAccount, freshCredentials } = await e2e('account.js');
const { freePort } = await e2e('app.js');

// Chooses the item `name` of the title bar's menu `menu`.
const MENU_ITEM = `async (menu, name) => {
  const item = [...document.querySelectorAll('[data-testid="menu-' + menu + '-dropdown"] button')]
    .find((b) => b.firstElementChild?.textContent.trim() === name);
  if (!item) return false;
  item.click();
  return true;
}`;

const HEADERS = `async () => document.querySelectorAll('[data-testid="track-header"]').length`;

/** `env` goes to the program's environment (ORV_SIM_DEVICES: the simulated vests, none unless given). */
export async function signedInEditor(env = {}) {
  const app = await startTracedApp({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_DEVICES: '', ...env }, inspectorPort: await freePort() });
  try {
    const { email, password } = freshCredentials();
    await createAccount({ email, password });
    await app.until(PRESS, 'the e-mail sign-in', 30000, 'choice-email');
    await app.until(TYPE, 'the e-mail field', 20000, 'email-input', email);
    await app.until(TYPE, 'the password field', 20000, 'password-input', password);
    await app.until(PRESS, 'the sign-in button', 20000, 'sign-in');
    await app.until(SHOWS, 'the editor', 30000, 'editor-page');
    execFileSync('xdotool', ['search', '--name', '^Studio.*', 'windowsize', '--sync', '1920', '1080']);
    const menu = async (menu, name) => {
      await app.until(PRESS, `the ${menu} menu`, 20000, `menu-${menu}`);
      await app.until(MENU_ITEM, `menu item ${name}`, 20000, menu, name);
    };
    // File > Open File of the pattern `file` of `tracks` tracks, until the page has painted
    // nothing for a while after it (settle).
    const open = async (file, tracks) => {
      app.answer(`open:${file}`);
      await menu('file', 'Open File');
      await until(async () => (await app.run(HEADERS)) >= tracks, `the pattern ${path.basename(file)} opens`, 120000);
      await settle(app.inspector);
    };
    return { ...app, menu, open };
  } catch (error) {
    await app.stop();
    throw error;
  }
}
