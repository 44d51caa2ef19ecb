// Input first: the work put off waits while keys are released and modifiers or Space pressed,
// runs once no input has come for a while (or at the latest after MOST_MS), and runs at once,
// before the handlers, when other input comes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterQueuedInput, MOST_MS, QUIET_MS } from '$lib/page/inputFirst';

let log: string[];
beforeEach(() => {
  vi.useFakeTimers();
  log = [];
});
afterEach(() => vi.useRealTimers());

const key = (type: string, key: string, init: KeyboardEventInit = {}) => new KeyboardEvent(type, { key, bubbles: true, ...init });

describe('work put off until the input on its way is taken', () => {
  it('lets key releases, modifiers and Space pass first, and runs once input has been quiet', () => {
    const onSpace = (e: KeyboardEvent) => e.key === ' ' && log.push('space');
    window.addEventListener('keydown', onSpace);
    afterQueuedInput(() => log.push('work'));
    for (const e of [key('keyup', 'z'), key('keyup', 'Control'), key('keydown', 'Shift'), key('keydown', ' ')]) {
      vi.advanceTimersByTime(QUIET_MS - 1);
      document.body.dispatchEvent(e);
    }
    expect(log).toEqual(['space']);
    vi.advanceTimersByTime(QUIET_MS);
    expect(log).toEqual(['space', 'work']);
    document.body.dispatchEvent(key('keydown', 'Delete'));
    expect(log).toEqual(['space', 'work']);
    window.removeEventListener('keydown', onSpace);
  });

  it.each([
    ['a pointer press', new MouseEvent('mousedown', { bubbles: true })],
    ['another key', key('keydown', 'Delete')],
    ['Ctrl+Space', key('keydown', ' ', { ctrlKey: true })],
    ['a wheel step', new WheelEvent('wheel', { bubbles: true })],
    ['a click', new MouseEvent('click', { bubbles: true })],
  ])('runs before the handlers of %s', (_, event) => {
    const handler = () => log.push('handler');
    document.body.addEventListener(event.type, handler);
    afterQueuedInput(() => log.push('work'));
    document.body.dispatchEvent(event);
    expect(log).toEqual(['work', 'handler']);
    vi.advanceTimersByTime(MOST_MS);
    expect(log).toEqual(['work', 'handler']);
    document.body.removeEventListener(event.type, handler);
  });

  it('waits no longer than MOST_MS however long keys keep coming', () => {
    afterQueuedInput(() => log.push('work'));
    for (let t = 0; t < MOST_MS; t += QUIET_MS / 2) {
      document.body.dispatchEvent(key('keyup', 'a'));
      vi.advanceTimersByTime(QUIET_MS / 2);
    }
    expect(log).toEqual(['work']);
  });

  it('lets the click of the release it was put off in pass first, not a click after other input', () => {
    const onClick = () => log.push('click');
    window.addEventListener('click', onClick);
    window.addEventListener('mouseup', () => afterQueuedInput(() => log.push('work')), { once: true });
    document.body.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    document.body.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    document.body.dispatchEvent(key('keydown', ' '));
    expect(log).toEqual(['click']);
    document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(log).toEqual(['click', 'work', 'click']);
    window.removeEventListener('click', onClick);
  });
});
