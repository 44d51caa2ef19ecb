// A step held until later: the stores hold the new state at once, their subscribers hear of it
// on its release, or before anything else is delivered or held.
import { describe, expect, it } from 'vitest';
import { readStore } from '$lib/store/contract';
import { pathStore } from '$lib/store/pathStore';
import { holding, holdingUntil } from '$lib/store/queue';

function setup() {
  const a = pathStore(0);
  const b = pathStore(0);
  const heard: string[] = [];
  a.subscribe((v) => heard.push(`a${v}`));
  b.subscribe((v) => heard.push(`b${v}`));
  heard.length = 0;
  let release: (() => void) | undefined;
  const later = (r: () => void) => void (release = r);
  return { a, b, heard, later, release: () => release!() };
}

describe('a step held until later', () => {
  it('changes the stores at once and lets their subscribers hear it on release, once', () => {
    const { a, b, heard, later, release } = setup();
    holdingUntil(() => {
      a.set(1);
      b.set(2);
    }, later);
    expect([readStore(a), readStore(b)]).toEqual([1, 2]);
    expect(heard).toEqual([]);
    release();
    expect(heard).toEqual(['a1', 'b2']);
    release();
    expect(heard).toEqual(['a1', 'b2']);
  });

  it.each([
    ['another change', (s: ReturnType<typeof setup>) => s.a.set(5), ['a1', 'a5']],
    ['another step', (s: ReturnType<typeof setup>) => holding(() => s.b.set(7)), ['a1', 'b7']],
    ['another step held until later', (s: ReturnType<typeof setup>) => holdingUntil(() => s.b.set(7), s.later), ['a1']],
  ])('is heard before %s, in order', (_, next, heard) => {
    const s = setup();
    holdingUntil(() => s.a.set(1), s.later);
    next(s);
    expect(s.heard).toEqual(heard);
  });

  it('is heard at once when its work fails, and the failure is the one reported', () => {
    const { a, heard, later } = setup();
    expect(() =>
      holdingUntil(() => {
        a.set(1);
        throw new Error('work');
      }, later),
    ).toThrow('work');
    expect(heard).toEqual(['a1']);
  });
});
