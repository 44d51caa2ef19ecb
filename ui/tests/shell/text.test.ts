import { describe, expect, it } from 'vitest';
import { displayText } from '$lib/notices/text';

describe('displayText', () => {
  it.each([
    ['a string as it is', 'NoFile', 'NoFile'],
    ['markup as plain text', '<b>bold</b>', '<b>bold</b>'],
    ['an error object as JSON', { InvalidData: 'missing field `tracks`' }, '{"InvalidData":"missing field `tracks`"}'],
    ['a number', { NotAvailable: 204 }, '{"NotAvailable":204}'],
    ['null', null, 'null'],
    ['undefined', undefined, 'undefined'],
    ['an Error as its message', new TypeError('x is not a function'), 'x is not a function'],
  ])('shows %s', (_, value, text) => {
    expect(displayText(value)).toBe(text);
  });
});
