// The frameless window's commands, its resize event and the question
// before closing with unsaved changes, on the real program under openbox.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startApp, x11Window, until } from './lib/app.js';

const EXIT = {
  dialog: 'message',
  title: 'Exit',
  text: 'You have unsaved changes, do you want to continue? Theses changes will be lost',
};


async function setUnsaved(app, value) {
  await app.driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; window.__qs.emit("unsaved", arguments[0]).then(done);',
    value,
  );
}

async function windowGone(app) {
  return until(async () => {
    try {
      x11Window('Studio.*');
      return false;
    } catch {
      return true;
    }
  });
}

test('maximize, unmaximize and check_size, with "resized" reaching the page', async () => {
  const app = await startApp();
  try {
    await app.driver.executeScript(
      'window.resizedCount = 0; window.__qs.listen("resized", () => { window.resizedCount += 1; });',
    );
    assert.deepEqual(await app.invoke('plugin:window|check_size'), { ok: 'Default' });
    assert.deepEqual(await app.invoke('plugin:window|maximize'), { ok: null });
    assert.ok(await until(async () => (await app.invoke('plugin:window|check_size')).ok === 'Maximized'));
    assert.ok(await until(async () => (await app.driver.executeScript('return window.resizedCount')) > 0));
    assert.ok(x11Window('Studio.*').width > 1250);
    await app.invoke('plugin:window|unmaximize');
    assert.ok(await until(async () => (await app.invoke('plugin:window|check_size')).ok === 'Default'));
    assert.ok(await until(() => x11Window('Studio.*').width === 1250));
  } finally {
    await app.stop();
  }
});

test('a double-click on the title bar maximizes, a second restores, and neither selects its text', async () => {
  const app = await startApp();
  try {
    const { driver } = app;
    // The page's releases of the button: a double click's text selection is made by its second
    // press, so once the page has seen the second release, the selection is what it will be.
    await driver.executeScript(`window.__releases = 0;
      window.addEventListener('mouseup', () => { window.__releases += 1; }, true);`);
    for (const state of ['Maximized', 'Default']) {
      const released = await driver.executeScript('return window.__releases');
      // A real double click of the X server on the file name, which lets the presses through
      // to the area that moves the window.
      const { id } = x11Window('Studio.*');
      const [, left, top] = /Position: (-?\d+),(-?\d+)/.exec(execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' })).map(Number);
      const [x, y] = await driver.executeScript(
        'const r = document.querySelector(\'[data-testid="file-title"]\').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]');
      execFileSync('xdotool', ['mousemove', String(Math.round(left + x)), String(Math.round(top + y))]);
      execFileSync('xdotool', ['click', '--repeat', '2', '--delay', '120', '1']);
      assert.ok(await until(async () => (await app.invoke('plugin:window|check_size')).ok === state), state);
      assert.ok(await until(async () => (await driver.executeScript('return window.__releases')) === released + 2),
        `the page saw both releases when ${state}`);
      assert.equal(await driver.executeScript('return window.getSelection().toString()'), '', `selected when ${state}`);
    }
  } finally {
    await app.stop();
  }
});

test('the window cannot be made smaller than 1250 by 600', async () => {
  const app = await startApp();
  try {
    const { id } = x11Window('Studio.*');
    const position = () => /Position: (-?\d+,-?\d+)/.exec(execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' }))[1];
    const [left, top] = position().split(',').map(Number);
    execFileSync('xdotool', ['windowsize', id, '800', '400']);
    // The window manager takes a window's requests in the order made: once the move asked after
    // the smaller size is done, the size has been granted or refused.
    execFileSync('xdotool', ['windowmove', id, String(left + 16), String(top + 8)]);
    assert.ok(await until(() => position() !== `${left},${top}`), 'the window moves');
    const win = x11Window('Studio.*');
    assert.ok(win.width >= 1250 && win.height >= 600, `${win.width}x${win.height}`);
    execFileSync('xdotool', ['windowsize', id, '1400', '700']);
    assert.ok(await until(() => x11Window('Studio.*').width === 1400));
  } finally {
    await app.stop();
  }
});

test('close without unsaved changes closes at once and asks nothing', async () => {
  const app = await startApp();
  try {
    await app.invoke('plugin:window|close').catch(() => {});
    assert.ok(await windowGone(app));
    assert.deepEqual(app.asked(), []);
  } finally {
    await app.stop();
  }
});

test('close with unsaved changes asks "Exit"; Cancel keeps the window, OK closes it', async () => {
  const app = await startApp();
  try {
    await setUnsaved(app, true);
    app.answer('cancel');
    assert.deepEqual(await app.invoke('plugin:window|close'), { ok: null });
    assert.deepEqual(app.asked(), [EXIT]);
    x11Window('Studio.*');  // still there
    app.answer('ok');
    await app.invoke('plugin:window|close').catch(() => {});
    assert.ok(await windowGone(app));
    assert.deepEqual(app.asked(), [EXIT, EXIT]);
  } finally {
    await app.stop();
  }
});

test('a close by the window manager (Alt+F4) with unsaved changes asks the same question', async () => {
  const app = await startApp();
  try {
    await setUnsaved(app, true);
    app.answer('cancel');
    const { id } = x11Window('Studio.*');
    execFileSync('xdotool', ['windowactivate', '--sync', id]);
    execFileSync('xdotool', ['key', 'alt+F4']);
    assert.ok(await until(() => app.asked().length === 1));
    assert.deepEqual(app.asked(), [EXIT]);
    // The question comes of the window manager's close request, which the program has answered
    // (kept the window, or let it go) before it takes a command the page sends after.
    assert.deepEqual(await app.invoke('plugin:window|check_size'), { ok: 'Default' });
    x11Window('Studio.*');  // Cancel kept it open
    await setUnsaved(app, false);
    execFileSync('xdotool', ['key', 'alt+F4']);
    assert.ok(await windowGone(app));
    assert.equal(app.asked().length, 1);
  } finally {
    await app.stop();
  }
});
