// Starts the real program under WebDriver, on the display that scripts/run-e2e
// prepared, with temporary XDG folders and scripted dialogs.
import { Builder } from 'selenium-webdriver';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, readlinkSync, existsSync, rmSync, openSync, closeSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const binary = process.env.QS_BINARY;
if (!binary) throw new Error('QS_BINARY is not set: run the tests through scripts/run-e2e');

/**
 * Throws unless this process runs inside scripts/private-net, whose loopback no other program of
 * the machine reaches: a WebKitWebDriver or an inspector listening outside it would take a session
 * from any local user. `what` names the server for the message.
 */
export function assertPrivateNetwork(what) {
  const here = `${readlinkSync('/proc/self/ns/net')} ${readlinkSync('/proc/self/ns/mnt')}`;
  if (process.env.QS_PRIVATE_NET !== here) {
    throw new Error(`${what} is started only inside scripts/private-net, where no other program of the machine reaches it`);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function waitForPort(port, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

// The processes whose parent is `pid`.
function childrenOf(pid) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) children.push(Number(entry));
    } catch {
      // ended meanwhile
    }
  }
  return children;
}

// Running: there, and not a zombie waiting for its parent.
function alive(pid) {
  try {
    return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// Ends each process of `pids` still running: SIGTERM, then SIGKILL if it does not go.
async function endProcesses(pids) {
  for (const pid of pids) {
    for (const [signal, tries] of [['SIGTERM', 100], ['SIGKILL', 100]]) {
      if (!alive(pid)) break;
      try {
        process.kill(pid, signal);
      } catch {
        break;
      }
      for (let i = 0; i < tries && alive(pid); i += 1) await sleep(50);
    }
  }
}

/**
 * The environment of a program run under test in `home`: its folders there, no compositing, no
 * settings daemon, no session bus unless a test gives one.
 */
export function programEnv(home) {
  return {
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: home,
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    GSETTINGS_BACKEND: 'memory',
    DBUS_SESSION_BUS_ADDRESS: '',
  };
}

// Starts the program; `args` go to its command line, `env` to its environment. Its XDG
// folders are in a new temporary folder, or in `home` when given (a restart of an earlier
// run), which stop() then leaves to its owner. It reaches no session bus (no keyring) unless
// `env` names one. With `log`, the program's log (its standard error) goes to that file. With
// `realDialogs` the program shows its own dialogs on the display instead of reading answers.
// `program` is the program's file, this build's unless given (a benchmark's build before a change).
export async function startApp({ args = [], env = {}, home: givenHome, log, realDialogs = false, program = binary } = {}) {
  assertPrivateNetwork('WebKitWebDriver');
  const home = givenHome ?? mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-'));
  const answers = path.join(home, 'dialog-answers');
  writeFileSync(answers, '');
  const port = await freePort();
  const logFd = log === undefined ? undefined : openSync(log, 'a');
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', logFd ?? 'inherit'],
    env: { ...process.env, ...programEnv(home), ...env },
  });
  if (logFd !== undefined) closeSync(logFd);
  await waitForPort(port, 10000);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'quelvari-studio',
      'webkitgtk:browserOptions': {
        binary: program,
        args: ['--automation', ...(realDialogs ? [] : ['--dialog-answers', answers]), ...args],
      },
    })
    .build();
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);

  const app = {
    driver,
    home,
    // Queues answers for the next dialogs: "ok", "cancel", "open:PATH", "save:PATH".
    answer(...lines) {
      writeFileSync(answers, lines.map((l) => `${l}\n`).join(''), { flag: 'a' });
    },
    // The dialogs asked so far: [{dialog, title, text}].
    asked() {
      const file = `${answers}.asked`;
      if (!existsSync(file)) return [];
      return readFileSync(file, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
    },
    // Invokes a command from the page; gives {ok: value} or {error: value}.
    invoke(name, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__qs.invoke(arguments[0], arguments[1]).then((v) => done({ ok: v }), (e) => done({ error: e }));`,
        name,
        args,
      );
    },
    async stop() {
      const programs = childrenOf(driverProcess.pid);
      try {
        await driver.quit();
      } catch {
        // the program may have ended already
      }
      if (driverProcess.exitCode === null) {
        const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
        driverProcess.kill();
        await exited;
      }
      // The driver does not always end the program it started; a program left running keeps
      // its window on the display and the test run's output open.
      await endProcesses(programs);
      if (givenHome) return;
      // The web process may still be writing its data for a moment; a folder
      // left in the temporary directory is no failure of the test.
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch {
        // left behind
      }
    },
  };
  return app;
}

// X11 facts of the top-level window whose name is exactly `name`.
export function x11Window(name) {
  const ids = execFileSync('xdotool', ['search', '--name', `^${name}$`], { encoding: 'utf8' }).trim().split('\n');
  const id = ids[ids.length - 1];
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const width = Number(/Width: (\d+)/.exec(info)[1]);
  const height = Number(/Height: (\d+)/.exec(info)[1]);
  const props = execFileSync('xprop', ['-id', id, '_MOTIF_WM_HINTS'], { encoding: 'utf8' });
  return { id, width, height, motifHints: props.trim() };
}

// The name of the program's top-level window, as the window manager and the task bar read it.
export function x11Title() {
  return execFileSync('xdotool', ['getwindowname', x11Window('Studio.*').id], { encoding: 'utf8' }).trim();
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `check` until it holds, or `ms` have passed (then false). The default limit is generous so
 *  that a loaded machine does not fail a check that holds at last; a check that holds at once costs
 *  nothing. */
export async function until(check, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return true;
    await sleep(50);
  }
  return false;
}
