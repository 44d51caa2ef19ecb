// The tooltips of the window buttons and of the keyframe toolbar, under the real pointer of the
// display (WebDriver's pointer is the page's own, and the system draws a tooltip where the
// display's pointer is): each shows over its button and is gone once the pointer has left the
// window, also after a press of the button, and once the window maximised under a resting pointer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { noSignInService, startSignedIn } from './lib/account.js';
import { sleep, until } from './lib/app.js';

const shots = path.join(process.env.QS_BUILD_DIR, 'e2e-screens');
const run = (command, args) => execFileSync(command, args, { encoding: 'utf8' });


/** The shown pop-up windows of the display (tooltips, menus): viewable, override-redirect, not a stub. */
function popups() {
  const shown = [];
  for (const line of run('xwininfo', ['-root', '-children']).split('\n')) {
    const id = /^\s+(0x[0-9a-f]+) /.exec(line)?.[1];
    if (!id) continue;
    const info = run('xwininfo', ['-id', id]);
    if (/IsViewable/.test(info) && /Override Redirect State: yes/.test(info) && Number(/Width: (\d+)/.exec(info)[1]) > 2) {
      shown.push(id);
    }
  }
  return shown;
}

/** The centre of the element on the screen, and the window's own rectangle there. */
async function onScreen(driver, selector) {
  const id = run('xdotool', ['search', '--onlyvisible', '--name', '^Studio$']).trim().split('\n')[0];
  const geometry = run('xdotool', ['getwindowgeometry', id]);
  const [, left, top] = /Position: (-?\d+),(-?\d+)/.exec(geometry).map(Number);
  const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(geometry).map(Number);
  const r = await driver.executeScript(
    'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]',
    selector);
  return { x: Math.round(left + r[0] + r[2] / 2), y: Math.round(top + r[1] + r[3] / 2), window: { left, top, width, height } };
}

const pointerTo = (x, y) => run('xdotool', ['mousemove', String(x), String(y)]);

test('the window and keyframe buttons show their tooltips under the pointer and drop them once it left the window',
  { skip: noSignInService }, async () => {
    const app = await startSignedIn();
    const { driver } = app;
    try {
      pointerTo(1, 1);
      const cases = [
        ['[title="close"]', 'up', false],
        ['[title="minimize"]', 'right', false],
        ['[data-testid="next-key"]', 'left', true],
        ['[data-testid="zoom-in"]', 'down', true],
      ];
      for (const [selector, way, pressFirst] of cases) {
        const { x, y, window: w } = await onScreen(driver, selector);
        pointerTo(x - 2, y);
        pointerTo(x, y);
        assert.ok(await until(() => popups().length === 1), `${selector}: no tooltip under the pointer`);
        if (pressFirst) {
          run('xdotool', ['click', '1']);
          pointerTo(x + 1, y);
          assert.ok(await until(() => popups().length === 1), `${selector}: no tooltip after the press`);
        }
        if (selector === '[data-testid="next-key"]') {
          mkdirSync(shots, { recursive: true });
          execFileSync('import', ['-window', 'root', path.join(shots, 'tooltip-next-key.png')]);
        }
        const out = { up: [x, w.top - 20], right: [w.left + w.width + 20, y], left: [w.left - 20, y],
          down: [x, w.top + w.height + 20] }[way];
        pointerTo(...out);
        assert.ok(await until(() => popups().length === 0), `${selector}: the tooltip stays after leaving ${way}`);
        // It does not come back either. A tooltip shows on a timer of the toolkit's own (half a
        // second of rest, fixed, that neither the page nor a setting changes), and nothing the
        // program or the display reports marks that timer's end: three times its length is waited.
        await sleep(1500);
        assert.deepEqual(popups(), [], `${selector}: a tooltip came back with the pointer outside`);
      }
      // The window maximised while the pointer rests on its button (as from the keyboard): the
      // button moves away, and its tooltip goes.
      const { x, y } = await onScreen(driver, '#maximize');
      pointerTo(x - 2, y);
      pointerTo(x, y);
      assert.ok(await until(() => popups().length === 1), 'no tooltip over the maximize button');
      await app.invoke('plugin:window|maximize');
      assert.ok(await until(async () => (await driver.executeScript('return window.innerWidth')) === 1920));
      assert.ok(await until(() => popups().length === 0), 'the maximize tooltip stays after the window maximised');
      // The pointer rests over the window: the toolkit's timer, as above, would show it again.
      await sleep(1500);
      assert.deepEqual(popups(), [], 'a tooltip came back over the maximised window');
      await app.invoke('plugin:window|unmaximize');
    } finally {
      await app.stop();
    }
  });
