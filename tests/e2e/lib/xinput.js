// Real pointer and key input on the test display, sent through the X server (xdotool's XTEST)
// as a user's mouse and keyboard would: the web view sees it as it sees a person's hand, not as
// WebDriver's synthetic actions.
import { execFileSync } from 'node:child_process';

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

/** The program's window on the screen: its id and its top-left corner. */
export function programWindow() {
  const id = xdotool('search', '--onlyvisible', '--name', '^Studio').trim().split('\n')[0];
  const geometry = xdotool('getwindowgeometry', id);
  const [, left, top] = /Position: (-?\d+),(-?\d+)/.exec(geometry).map(Number);
  return { id, left, top };
}

/**
 * The screen point of the element `el` (a WebDriver element), `dx`, `dy` pixels from its centre,
 * or from its left edge with `from: 'left'`.
 */
export async function screenPoint(driver, el, { dx = 0, dy = 0, from = 'centre' } = {}) {
  const { left, top } = programWindow();
  const r = await driver.executeScript(
    'const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]', el);
  const x = from === 'left' ? r[0] : from === 'right' ? r[0] + r[2] : r[0] + r[2] / 2;
  return { x: Math.round(left + x + dx), y: Math.round(top + r[1] + r[3] / 2 + dy) };
}

/** Moves the pointer to the screen point {x, y}. */
export const pointerTo = ({ x, y }) => xdotool('mousemove', x, y);

/**
 * A drag with the primary button from `from` to `to` (screen points) in `steps` moves, with the
 * keys `hold` (xdotool names: shift, ctrl) held from before the pointer arrives until after
 * the release.
 */
export function drag(from, to, { steps = 8, hold = [] } = {}) {
  dragThrough([from, to], { steps, hold });
}

/** A drag with the primary button along `points` (screen points), `steps` moves from each to the next. */
export function dragThrough(points, { steps = 8, hold = [] } = {}) {
  const [from] = points;
  pointerTo({ x: from.x - 3, y: from.y });
  for (const k of hold) xdotool('keydown', k);
  try {
    pointerTo(from);
    xdotool('mousedown', 1);
    for (let p = 1; p < points.length; p++) {
      const [a, b] = [points[p - 1], points[p]];
      for (let i = 1; i <= steps; i++) {
        pointerTo({ x: Math.round(a.x + ((b.x - a.x) * i) / steps), y: Math.round(a.y + ((b.y - a.y) * i) / steps) });
      }
    }
    xdotool('mouseup', 1);
  } finally {
    for (const k of [...hold].reverse()) xdotool('keyup', k);
  }
}

/** A click of `button` (1 primary, 3 secondary) at the screen point {x, y}, the pointer still. */
export function clickAt({ x, y }, button = 1) {
  pointerTo({ x, y });
  xdotool('click', button);
}

/**
 * A double click of the primary button at the screen point {x, y}. Both presses carry the X
 * server's times, 40 ms apart, however late the program takes them.
 */
export function doubleClickAt({ x, y }) {
  pointerTo({ x, y });
  xdotool('click', '--repeat', 2, '--delay', 40, 1);
}

/**
 * One notch of the wheel at the screen point {x, y}, `up` or down, with the keys `hold`
 * (xdotool names) held around it.
 */
export function wheelAt({ x, y }, up, hold = []) {
  pointerTo({ x, y });
  for (const k of hold) xdotool('keydown', k);
  try {
    xdotool('click', up ? 4 : 5);
  } finally {
    for (const k of [...hold].reverse()) xdotool('keyup', k);
  }
}
