import { describe, expect, it } from 'vitest';
import { loadedRowIds } from '$lib/document/loaded';
import { nextRowId } from '$lib/document/rows';
import type { Pattern, TrackData } from '$lib/model/record';

/** `tracks` empty tracks; a gui only when `ids` is given, one entry per element (undefined: no id). */
function pattern(tracks: number, ids?: (number | undefined)[]): Pattern {
  return {
    duration: 1,
    tracks: Array.from({ length: tracks }, () => ({ name: '', volume: 100, samples: [] })),
    gui: ids && { tracks: ids.map((id): TrackData => (id === undefined ? { muted: false, solo: false } : { muted: false, solo: false, id })) },
  };
}

/** What the ids were before they took one pass: each repeat searched every id given so far. */
function byEverySearch(p: Pattern): number[] {
  const wanted = p.tracks.map((_, f) => p.gui?.tracks?.[f]?.id ?? f);
  const ids: number[] = [];
  for (const id of wanted) {
    if (!ids.includes(id)) ids.push(id);
    else ids.push(nextRowId([...wanted, ...ids], Math.max(...wanted, ...ids) + 1) ?? id);
  }
  return ids;
}

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

describe('the row ids of a loaded pattern', () => {
  const shapes: [string, Pattern, number[] | null][] = [
    ['no gui', pattern(3), [0, 1, 2]],
    ['ids of the file', pattern(3, [5, -2, 9]), [5, -2, 9]],
    ['missing ids are positions', pattern(3, [undefined, 7, undefined]), [0, 7, 2]],
    ['fewer entries than tracks', pattern(3, [4]), [4, 1, 2]],
    ['a repeat takes the id after the greatest', pattern(3, [4, 1, 4]), [4, 1, 5]],
    ['a position taken by an id', pattern(2, [1]), [1, 2]],
    ['after 127 the smallest free id', pattern(3, [127, 0, 127]), [127, 0, 1]],
    ['all ids 0', pattern(5, [0, 0, 0, 0, 0]), [0, 1, 2, 3, 4]],
    ['256 rows of id 0 use every id once', pattern(256, Array(256).fill(0)), [...range(0, 128), ...range(-128, 128)]],
    ['257 rows of id 0', pattern(257, Array(257).fill(0)), null],
    ['repeats among ids taken further on', pattern(6, [3, 3, 4, 5, 0, 3]), null],
    ['every id, then repeats', pattern(260, [...range(-128, 256), 5, 5, 5, 5]), null],
  ];

  it.each(shapes)('%s', (_, p, expected) => {
    const ids = loadedRowIds(p);
    if (expected) expect(ids).toEqual(expected);
    expect(ids).toEqual(byEverySearch(p));
  });

  it('gives rows past the 256 ids of an i8 the file\'s own id', () => {
    const p = pattern(1000, Array(1000).fill(3));
    const ids = loadedRowIds(p);
    expect(new Set(ids.slice(0, 256)).size).toBe(256);
    expect(ids.slice(0, 3)).toEqual([3, 4, 5]);
    expect(ids.slice(256)).toEqual(Array(1000 - 256).fill(3));
    expect(ids).toEqual(byEverySearch(p));
  });
});
