// Each lane's samples: a lane a move left as it was keeps its list; a list edited in place
// gives every lane a new one.
import { describe, expect, it } from 'vitest';
import { laneLists } from '$lib/timeline/scene/laneLists';
import { sample } from '../model/fixtures';

describe('the lanes of the working samples', () => {
  const a = sample({ id: 'a', track: 0, origin: 0 });
  const b = sample({ id: 'b', track: 0, origin: 2 });
  const c = sample({ id: 'c', track: 1, origin: 0 });
  const d = sample({ id: 'd', track: 2, origin: 0 });
  const first = laneLists([a, b, c, d]);

  it('keeps the lists of the lanes a move did not touch, and makes new ones for the lanes it did', () => {
    // b moved to track 1: a new list with a new copy of b alone.
    const moved = { ...b, track: 1 };
    const next = laneLists([a, moved, c, d], first);
    expect(next.lanes.get(2)).toBe(first.lanes.get(2));
    expect(next.lanes.get(0)).not.toBe(first.lanes.get(0));
    expect(next.lanes.get(1)).not.toBe(first.lanes.get(1));
    expect([...next.lanes].map(([t, list]) => [t, list.map((s) => s.id)])).toEqual([[0, ['a']], [1, ['b', 'c']], [2, ['d']]]);
  });

  it('gives every lane a new list when the list was edited in place', () => {
    const list = [a, b, c, d];
    const kept = laneLists(list);
    const again = laneLists(list, kept);
    for (const track of [0, 1, 2]) expect(again.lanes.get(track)).not.toBe(kept.lanes.get(track));
  });
});
