// The check of the interface's layers, on the real sources and on one import more.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { knots, roomGraph, roomOf, sources, target } from '../../scripts/check-layers.mjs';

const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src');

describe('the layers check', () => {
  it.each([
    ['lib/session.ts', 'lib/session'],
    ['lib/document/samples/store.ts', 'lib/document'],
    ['components/timeline/Timeline.svelte', 'components/timeline'],
    ['assets/logo.png', 'assets'],
    ['App.svelte', 'app'],
  ])('puts %s in the room %s', (path, room) => {
    expect(roomOf(path)).toBe(room);
  });

  it.each([
    ['lib/document/samples/store.ts', '$lib/session', 'lib/session'],
    ['lib/document/samples/store.ts', '../../session', 'lib/session'],
    ['components/timeline/Timeline.svelte', '../shared/Toast.svelte', 'components/shared/Toast.svelte'],
    ['lib/session.ts', 'svelte/store', null],
  ])('reads the import of %s %s as %s', (from, specifier, to) => {
    expect(target(from, specifier)).toBe(to);
  });

  it('finds no knot in the interface', () => {
    expect(knots(roomGraph(sources(src)))).toEqual([]);
  });

  it('finds the knot that one import reaching back up ties, naming its rooms', () => {
    const files = sources(src);
    // The model, at the bottom, taking a store from the session that is built on it.
    files.set('lib/model/upwards.ts', "import { tracks } from '$lib/session';\nexport const rows = tracks;\n");
    const found = knots(roomGraph(files));
    expect(found).toHaveLength(1);
    expect(found[0]).toEqual(expect.arrayContaining(['lib/model', 'lib/session', 'lib/document']));
    expect(found[0]).not.toContain('lib/timeline');
  });
});
