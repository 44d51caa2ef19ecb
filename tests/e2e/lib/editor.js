// What the journeys share: the signed-in editor, elements found by data-testid or visible
// text, pointer and keyboard actions on them, menus, the pattern a save wrote, and one
// screenshot per journey under the build folder.
import { By, Key } from 'selenium-webdriver';
import { mkdirSync, readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startApp, sleep, x11Window } from './app.js';
import { signIn } from './account.js';
import { resizeWindow } from './layout.js';
import { doubleClickAt, screenPoint } from './xinput.js';

export { Key };

export const simDir = path.join(process.env.QS_BUILD_DIR ?? '', 'SDK', 'sim', 'hidapi-sim');

// The size the editing journeys run at. At the first size, 1250x600, the track headers are
// wider than the quarter of the timeline that the ruler leaves them, so the lanes start right
// of the ruler's zero and a dropped effect lands later than the time under the pointer: a
// fault of its own (the layout journeys show it), kept out of the editing journeys.
export const ROOMY = [1920, 1080];

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);

/** The innermost element whose text (trimmed) is exactly `text`, optionally inside `scope` (a data-testid). */
export function byText(text, scope) {
  const literal = text.includes('"') ? `'${text}'` : `"${text}"`;
  const within = scope ? `//*[@data-testid="${scope}"]` : '';
  return By.xpath(`${within}//*[normalize-space(.)=${literal}][not(*[normalize-space(.)=${literal}])]`);
}

/** Polls `check` until it gives a truthy value, which it returns; throws `what` after `ms`. */
export async function until(check, what, ms = 20000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out: ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
    await sleep(50);
  }
}

/**
 * Starts the program, signs a fresh user in through the login pages and waits for the
 * editor. `env` goes to the program's environment (the simulated vest's settings); `size`
 * [width, height] resizes the window first; other options go to startApp.
 */
export async function openEditor({ env = {}, args = [], size, ...start } = {}) {
  const app = await startApp({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_DEVICES: '', ...env }, args, ...start });
  try {
    await signIn(app);
    const { driver } = app;
    if (size) await resizeWindow(driver, ...size);
    await until(async () => (await driver.findElements(byTestId('editor-page'))).length > 0, 'the editor shows');
    await until(async () => (await driver.findElements(byTestId('track-header'))).length > 0, 'the first track shows');
    return editorOf(app);
  } catch (error) {
    await app.stop();
    throw error;
  }
}

/** The helpers bound to one running program. */
export function editorOf(app) {
  const { driver } = app;
  const ed = {
    app,
    driver,
    find: (id) => driver.findElement(byTestId(id)),
    findAll: (id) => driver.findElements(byTestId(id)),
    /** The element `id` inside `parent` (an element). */
    inside: (parent, id) => parent.findElement(byTestId(id)),
    text: async (id) => (await ed.find(id)).getText(),
    async click(el) {
      await driver.actions().move({ origin: el }).click().perform();
    },
    /**
     * A double click `x`, `y` pixels from the centre of `el`, through the X server: WebDriver's
     * synthetic presses take their times as the loaded program makes them, and can fall beyond
     * the double-click time. Returns once the page has taken the double click.
     */
    async doubleClick(el, x = 0, y = 0) {
      await driver.executeScript(`
        window.__qsDoubleClicked = false;
        window.addEventListener('dblclick', () => { window.__qsDoubleClicked = true; }, { once: true });`);
      doubleClickAt(await screenPoint(driver, el, { dx: x, dy: y }));
      await until(() => driver.executeScript('return window.__qsDoubleClicked'), 'the double click reached the page');
    },
    async rightClick(el, x = 0, y = 0) {
      await driver.actions().move({ origin: el, x, y }).contextClick().perform();
    },
    /** A click `x`, `y` pixels from the centre of `el`. */
    async clickAt(el, x, y) {
      await driver.actions().move({ origin: el, x, y }).click().perform();
    },
    /**
     * Presses on `from` (offsets from its centre), moves in steps to `to` (an element with
     * offsets, or viewport coordinates {x, y}) and releases there; `hold` keys stay down.
     */
    async drag(from, to, { fromX = 0, fromY = 0, toX = 0, toY = 0, steps = 6, hold = [] } = {}) {
      const start = await centre(from, fromX, fromY);
      const end = to.getRect ? await centre(to, toX, toY) : { x: Math.round(to.x), y: Math.round(to.y) };
      let chain = driver.actions();
      for (const k of hold) chain = chain.keyDown(k);
      chain = chain.move({ x: start.x, y: start.y }).press();
      for (let i = 1; i <= steps; i++) {
        chain = chain.move({
          x: Math.round(start.x + ((end.x - start.x) * i) / steps),
          y: Math.round(start.y + ((end.y - start.y) * i) / steps),
          duration: 20,
        });
      }
      chain = chain.release();
      for (const k of hold) chain = chain.keyUp(k);
      await chain.perform();
    },
    /** Keys typed into whatever has the focus, e.g. keys('k'), keys(Key.SPACE). */
    async keys(...keys) {
      await driver.actions().sendKeys(...keys).perform();
    },
    /** A chord such as Ctrl+Z: keys('z', Key.CONTROL). */
    async chord(key, ...modifiers) {
      let chain = driver.actions();
      for (const m of modifiers) chain = chain.keyDown(m);
      chain = chain.sendKeys(key);
      for (const m of [...modifiers].reverse()) chain = chain.keyUp(m);
      await chain.perform();
    },
    /** Replaces the text of the field `el` as typed: pressed unless it has the focus, Ctrl+A, the text. */
    async replaceText(el, text) {
      const focused = await driver.executeScript('return document.activeElement === arguments[0]', el);
      if (!focused) await ed.click(el);
      await ed.chord('a', Key.CONTROL);
      await driver.actions().sendKeys(text).perform();
    },
    /** Presses a place of the page that takes no keys, so that nothing has the focus. */
    async blur() {
      await ed.click(await ed.find('editor-strip'));
    },
    /**
     * Closes the context menu and empties what it would show: a press on the body panel's
     * corner, off its views, which sets the menu's entries to none. A right press after it
     * shows only the entries that press gave (a press elsewhere may close the menu but keep its
     * entries, which the next right press on something without a menu would show again).
     */
    async emptyContextMenu() {
      const panel = await (await ed.find('body-panel')).getRect();
      await driver.actions().move({ x: Math.round(panel.x + 2), y: Math.round(panel.y + 2) }).click().perform();
      await until(async () => (await ed.findAll('context-menu')).length === 0, 'the context menu closes');
    },
    /** Opens a title-bar menu ("file", "edit", "help") and chooses the item named `name`. */
    async menu(menuName, name) {
      await ed.click(await ed.find(`menu-${menuName}`));
      const item = await until(async () => {
        const found = await driver.findElements(byText(name, `menu-${menuName}-dropdown`));
        return found[0];
      }, `menu item ${name}`);
      await ed.click(item);
    },
    /** Chooses `name` in the context menu that a right press on `el` opened. */
    async contextMenu(el, name, x = 0, y = 0) {
      await ed.rightClick(el, x, y);
      const item = await until(async () => (await driver.findElements(byText(name, 'context-menu')))[0], `context item ${name}`);
      await ed.click(item);
    },
    /** The samples shown, as {id, track, left, width} in lane pixels, ordered by track then left. */
    /** The blocks once the timeline shows exactly one (a list of that one), `what` naming the wait. */
    oneBlock(what = 'one sample') {
      return until(async () => {
        const b = await ed.blocks();
        return b.length === 1 && b;
      }, what);
    },
    async blocks() {
      return driver.executeScript(`
        return [...document.querySelectorAll('[data-testid="track-lane"]')].flatMap((lane) => {
          const l = lane.getBoundingClientRect();
          return [...lane.querySelectorAll('[data-testid="sample-block"]')].map((b) => {
            const r = b.getBoundingClientRect();
            return { id: b.dataset.sample, track: Number(lane.dataset.track), left: r.left - l.left, width: r.width,
                     selected: b.classList.contains('border') };
          });
        });`);
    },
    /** The track headers shown: {track, name, volume}. */
    async headers() {
      return driver.executeScript(`
        return [...document.querySelectorAll('[data-testid="track-header"]')].map((h) => ({
          track: Number(h.dataset.track),
          name: h.querySelector('[data-testid="track-name"]').value,
          volume: h.querySelector('[data-testid="track-volume"]').value,
        }));`);
    },
    /** Adds a track with the button under the headers; gives the new row's track id. */
    async addTrack() {
      const before = (await ed.headers()).length;
      await ed.click(await ed.find('add-track'));
      const rows = await until(async () => {
        const h = await ed.headers();
        return h.length === before + 1 && h;
      }, 'a track more');
      return rows[rows.length - 1].track;
    },
    /** The header of the row with track id `track`, and its lane. */
    header: (track) => driver.findElement(By.css(`[data-testid="track-header"][data-track="${track}"]`)),
    lane: (track) => driver.findElement(By.css(`[data-testid="track-lane"][data-track="${track}"]`)),
    block: (id) => driver.findElement(By.css(`[data-testid="sample-block"][data-sample="${id}"]`)),
    /**
     * Sets the cursor to `seconds` as a designer does: a click on the ruler at that time (at
     * the first zoom, 200 pixels a second from the view's start at 0). The click also clears
     * the selection. Waits until the transport shows the time, to the pixel.
     */
    async setCursor(seconds) {
      const ruler = await (await ed.find('ruler-layer')).getRect();
      const x = Math.round(ruler.x + seconds * 200);
      await driver.actions().move({ x, y: Math.round(ruler.y + ruler.height / 2) }).click().perform();
      await until(async () => Math.abs((await ed.cursorTime()) - seconds) <= 0.011, `the cursor is at ${seconds} s`);
    },
    /** The cursor's time as the transport shows it, in seconds. */
    async cursorTime() {
      const [m, s] = (await ed.text('transport-time')).trim().split(':');
      return Number(m) * 60 + Number(s);
    },
    /**
     * Finds a library effect as a designer does: its name typed into the library search,
     * which shows the matching effects unfolded.
     */
    async libraryEffect(effect) {
      const search = await ed.find('library-search-input');
      await ed.click(search);
      await ed.replaceText(search, effect);
      const found = await until(async () => (await driver.findElements(byText(effect, 'library-list')))[0], `effect ${effect}`);
      await ed.blur();
      return found;
    },
    /**
     * File > Save as, answered with `file`; waits until the title names it and gives the
     * pattern record written there.
     */
    async saveAs(file) {
      app.answer(`save:${file}`);
      await ed.menu('file', 'Save as');
      const name = path.basename(file);
      await until(async () => (await ed.text('file-title')).includes(name), `the title names ${name}`);
      await until(() => existsSync(file), `${file} is written`);
      return readPattern(file);
    },
    /**
     * One screenshot of what the test saw, under the build folder. Taken from the X display:
     * WebDriver's own screenshot can stall on a large window of this web view.
     */
    async screenshot(name) {
      await driver.executeAsyncScript(
        'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
      );
      const dir = path.join(process.env.QS_BUILD_DIR, 'e2e-screenshots');
      mkdirSync(dir, { recursive: true });
      execFileSync('import', ['-window', x11Window('Studio.*').id, path.join(dir, `${name}.png`)]);
    },
    stop: () => app.stop(),
  };
  async function centre(el, dx, dy) {
    const r = await el.getRect();
    return { x: Math.round(r.x + r.width / 2 + dx), y: Math.round(r.y + r.height / 2 + dy) };
  }
  return ed;
}

/** The pattern record of a saved file. */
export function readPattern(file) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

// The lines of the program's log (under the program's `home`).
function logLines(home) {
  const log = path.join(home, 'data', 'com.studio.brevanor', 'logs', 'QuelvariStudio.log');
  return existsSync(log) ? readFileSync(log, 'utf8').split('\n') : [];
}

/** The pattern texts the program's SDK has loaded so far, parsed. */
export function sdkLoads(home) {
  const mark = 'Command: loadPatternFromJSON ## ';
  return logLines(home)
    .filter((l) => l.includes(mark))
    .map((l) => JSON.parse(l.slice(l.indexOf(mark) + mark.length)));
}

/** The plays and stops the program's SDK was asked for so far, in order: 'play' or 'stop' each. */
export function sdkPlaysAndStops(home) {
  return logLines(home).flatMap((l) => (l.includes('Command: playEffect(') ? ['play'] : l.includes('Command: stopAll') ? ['stop'] : []));
}

/** The simulated vest's frame log: [{time, code, frame}]. */
export function vestFrames(log) {
  if (!existsSync(log)) return [];
  return readFileSync(log, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
}
