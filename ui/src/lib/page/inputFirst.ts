// Input first: work that would hold up input already on its way to the page (the view's update
// after an undo, whose script and frame Space would otherwise wait behind) is put off until the
// input has gone quiet. The web view hands the page one key event at a time, each once the one
// before it has been handled, so Ctrl+Z and a Space right after it come as several events in
// turn. A key released, a modifier pressed and Space pressed (which plays the document as its
// stores hold it) pass before the work; any other input (a press of the pointer, another key, a
// wheel step, text typed) has the work done first, so that its handlers meet the view as it
// stands. Work put off while a release of the pointer is handled (the drop of a drag) lets the
// click that release makes pass too, when it is the first input after it: it is the release's
// own, and a press of the pointer before any other click has the work done first.

/** How long no input must come before the work is done. */
export const QUIET_MS = 12;
/** The longest the work waits, whatever input keeps coming. */
export const MOST_MS = 60;

const PASSING_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', ' ']);
const INPUT = ['keydown', 'keyup', 'mousedown', 'pointerdown', 'wheel', 'input', 'contextmenu', 'dblclick', 'click', 'dragstart', 'drop'];

const passes = (event: Event): boolean => {
  if (event.type === 'keyup') return true;
  if (event.type !== 'keydown') return false;
  const key = event as KeyboardEvent;
  return PASSING_KEYS.has(key.key) && !(key.key === ' ' && (key.ctrlKey || key.metaKey || key.altKey));
};

const CLICKS = new Set(['click', 'dblclick']);

/** Runs `work` once the input already on its way has been taken (see above). */
export function afterQueuedInput(work: () => void): void {
  let releaseClick = window.event?.type === 'mouseup';
  let done = false;
  let quiet: ReturnType<typeof setTimeout>;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(quiet);
    clearTimeout(most);
    for (const type of INPUT) window.removeEventListener(type, heard, true);
    work();
  };
  function heard(event: Event) {
    // The release's click, and the double click that follows it when it was the second.
    const ownClick = releaseClick && CLICKS.has(event.type);
    releaseClick = ownClick;
    if (!ownClick && !passes(event)) return finish();
    clearTimeout(quiet);
    quiet = setTimeout(finish, QUIET_MS);
  }
  quiet = setTimeout(finish, QUIET_MS);
  const most = setTimeout(finish, MOST_MS);
  for (const type of INPUT) window.addEventListener(type, heard, true);
}
