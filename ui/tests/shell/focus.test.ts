import { get } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import { isTextEntry, textFocus } from '$lib/page/focus';

afterEach(() => {
  document.body.replaceChildren();
});

function element(html: string): HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  const el = holder.firstElementChild as HTMLElement;
  document.body.append(el);
  return el;
}

describe('isTextEntry', () => {
  it('takes every field that takes typed text and nothing else', () => {
    const cases: [string, boolean][] = [
      ['<input>', true],
      ['<input type="search">', true],
      ['<input type="number">', true],
      ['<input type="email">', true],
      ['<input type="password">', true],
      ['<textarea></textarea>', true],
      ['<input readonly>', false],
      ['<input disabled>', false],
      ['<textarea readonly></textarea>', false],
      ['<input type="range">', false],
      ['<input type="checkbox">', false],
      ['<button>x</button>', false],
      ['<select><option>a</option></select>', false],
      ['<div tabindex="0">x</div>', false],
    ];
    for (const [html, expected] of cases) expect(isTextEntry(element(html)), html).toBe(expected);
    expect(isTextEntry(null)).toBe(false);
    expect(isTextEntry(window)).toBe(false);
  });
});

describe('textFocus', () => {
  it('follows the focused element on every read and tells subscribers of each change', () => {
    const field = element('<input>') as HTMLInputElement;
    const button = element('<button>x</button>');
    const seen: boolean[] = [];
    const stop = textFocus.subscribe((v) => seen.push(v));
    field.focus();
    expect(get(textFocus)).toBe(true);
    button.focus();
    expect(get(textFocus)).toBe(false);
    field.focus();
    field.blur();
    stop();
    expect(seen).toEqual([false, true, false, true, false]);
    // A field that becomes read-only while focused counts no more.
    field.focus();
    field.readOnly = true;
    expect(get(textFocus)).toBe(false);
  });
});
