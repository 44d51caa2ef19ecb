// The real program with the web view's remote inspector served over HTTP and WebSocket
// (WEBKIT_INSPECTOR_HTTP_SERVER, on the loopback of the benchmark's private network), driven
// through that inspector alone. With that server on, the web view's own inspector server
// listens on a port of its choosing, not on the one WebKitWebDriver gives it, so WebDriver
// cannot drive this run: the page's own elements are pressed and typed into from scripts the
// inspector runs in the page, and the sign-in goes through the login pages as a user's does.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { inspectPage } from './inspector.mjs';

// The address of the program's page.
const APP_PAGE = 'quelvari://app/';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the program with the inspector's HTTP server on `inspectorPort`; gives
 * {inspector, run(source, ...args), until(source, what), answer(...lines), stop()}. `run`
 * evaluates an async function's source in the page with `args` and gives its value.
 */
export async function startTracedApp({ env = {}, inspectorPort }) {
  const { programEnv, assertPrivateNetwork } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/app.js'));
  assertPrivateNetwork("the web view's inspector");
  const home = mkdtempSync(path.join(os.tmpdir(), 'qs-bench-traced-'));
  const answers = path.join(home, 'dialog-answers');
  writeFileSync(answers, '');
  const program = spawn(process.env.QS_BINARY, ['--dialog-answers', answers], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, ...programEnv(home), WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}`, ...env },
  });
  const ended = () => program.exitCode !== null || program.signalCode !== null;
  const stop = async () => {
    inspector?.close();
    if (!ended()) {
      const exited = new Promise((resolve) => program.once('exit', resolve));
      program.kill();
      await Promise.race([exited, sleep(5000)]);
      if (!ended()) program.kill('SIGKILL');
    }
    if (existsSync(home)) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  let inspector;
  try {
    inspector = await inspectPage(inspectorPort, APP_PAGE);
  } catch (error) {
    await stop();
    throw error;
  }
  const run = (source, ...args) => inspector.evaluate(`(${source})(...${JSON.stringify(args)})`);
  const until = async (source, what, ms = 20000, ...args) => {
    const end = Date.now() + ms;
    for (;;) {
      let last;
      try {
        last = await run(source, ...args);
        if (last) return last;
      } catch (error) {
        last = error.message;
      }
      if (Date.now() > end) throw new Error(`timed out: ${what} (last: ${JSON.stringify(last)})`);
      await sleep(100);
    }
  };
  return {
    inspector,
    run,
    until,
    answer(...lines) {
      writeFileSync(answers, lines.map((l) => `${l}\n`).join(''), { flag: 'a' });
    },
    stop,
  };
}

// Presses the element `id` (a data-testid) as a click does, once it is there.
export const PRESS = `async (id) => {
  const el = document.querySelector('[data-testid="' + id + '"]');
  if (!el) return false;
  for (const type of ['mouseover', 'mousedown', 'mouseup']) el.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0 }));
  el.click();
  return true;
}`;

// Types `text` into the field `id` as the keyboard would leave it: its value and an input event.
export const TYPE = `async (id, text) => {
  const el = document.querySelector('[data-testid="' + id + '"]');
  if (!el) return false;
  el.focus();
  el.value = text;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
}`;

// The element `id` is there.
export const SHOWS = `async (id) => document.querySelector('[data-testid="' + id + '"]') !== null`;
