// The check of the interface's layers, on the real sources and on one import more.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { floorsOf, importsOf, knots, roomGraph, roomOf, sources, target } from '../../scripts/check-layers.mjs';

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

  it('makes each folder of a floor a room, and only of a folder that holds folders alone', () => {
    const floors = floorsOf([
      'lib/timeline/paint/lanePaint.ts',
      'lib/timeline/scene/blocks.ts',
      'lib/document/store.ts',
      'lib/document/samples/store.ts',
      'lib/session.ts',
    ]);
    expect([...floors]).toEqual(['lib/timeline']);
    expect(roomOf('lib/timeline/paint/lanePaint.ts', floors)).toBe('lib/timeline/paint');
    expect(roomOf('lib/document/samples/store.ts', floors)).toBe('lib/document');
  });

  it.each([
    ['lib/document/samples/store.ts', '$lib/session', 'lib/session'],
    ['lib/document/samples/store.ts', '../../session', 'lib/session'],
    ['components/timeline/Timeline.svelte', '../shared/Toast.svelte', 'components/shared/Toast.svelte'],
    ['lib/session.ts', 'svelte/store', null],
    ['lib/model/types.ts', '$lib/../components/shared/Toast.svelte', 'components/shared/Toast.svelte'],
    ['lib/model/types.ts', '$lib/../App.svelte', 'App.svelte'],
    ['lib/model/types.ts', '$lib/timeline/../session', 'lib/session'],
    ['lib/model/types.ts', '$lib/../../index.html', null],
    ['lib/model/types.ts', '../../../outside', null],
  ])('reads the import of %s %s as %s', (from, specifier, to) => {
    expect(target(from, specifier)).toBe(to);
  });

  it.each([
    ['a static import and export', "import { a } from './a';\nexport { b } from './b';\nimport './c';", ['./a', './b', './c']],
    ['a type import and an import type', "import type { A } from './a';\ntype B = typeof import('./b');", ['./a', './b']],
    ['a dynamic import, quoted or a template literal', "const a = import('./a');\nconst b = import(`./b`);", ['./a', './b']],
    ['no template literal with substitutions', 'const n = 1;\nconst a = import(`./a${n}`);', []],
    ['no import in a comment', "// import { a } from './a';\n/* import('./b') */\n/** @type {import('./c').C} */\nlet c;", []],
    ['no string that only looks like an import', "const s = \"import { a } from './a'\";\nconst t = `from './b'`;", []],
  ])('reads %s', (_what, code, specifiers) => {
    expect(importsOf('lib/x.ts', code)).toEqual(specifiers);
  });

  it("reads a component's scripts, not its markup", () => {
    const component = [
      '<script module>',
      "  import { a } from './a';",
      '</script>',
      '<script lang="ts">',
      "  import B from './B.svelte';",
      "  // import { c } from './c';",
      "  const d = import(`./d`);",
      '</script>',
      "<p>import { e } from './e';</p>",
      "<B label=\"from './f'\" />",
    ].join('\n');
    expect(importsOf('components/x/X.svelte', component)).toEqual(['./a', './B.svelte', './d']);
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

  it('finds the knot that two rooms of one floor tie', () => {
    const files = sources(src);
    // The timeline's scene, which the pointer's work reads, taking a helper of that work.
    files.set('lib/timeline/scene/upwards.ts', "import { blockAt } from '$lib/timeline/pointer/laneHits';\nexport const at = blockAt;\n");
    const found = knots(roomGraph(files));
    expect(found).toHaveLength(1);
    expect(found[0]).toEqual(expect.arrayContaining(['lib/timeline/pointer', 'lib/timeline/scene']));
  });

  // A small tree of three rooms, lib/model under lib/view under lib/session, and one file more.
  const tree = (path: string, text: string) =>
    new Map([
      ['lib/model/types.ts', 'export type Row = { id: number };\n'],
      ['lib/view/geometry.ts', "import type { Row } from '$lib/model/types';\nexport const rows: Row[] = [];\n"],
      ['lib/session.ts', "import { rows } from './view/geometry';\nexport const tracks = rows;\n"],
      [path, text],
    ]);

  it.each([
    ['a dynamic import written as a template literal', 'lib/model/late.ts', 'export const s = () => import(`$lib/session`);\n'],
    ['a $lib/../ path', 'lib/model/up.ts', "import { tracks } from '$lib/../lib/session';\nexport const t = tracks;\n"],
    ['a component reaching up from its script', 'lib/model/Row.svelte', "<script>\n  import { tracks } from '../session';\n</script>\n"],
  ])('finds the knot that %s ties', (_what, path, text) => {
    expect(knots(roomGraph(tree(path, text)))).toEqual([['lib/model', 'lib/session', 'lib/view']]);
  });

  it('finds no knot in import-like text of a comment or a string', () => {
    const text = "// import { tracks } from '$lib/session';\nexport const hint = \"import('$lib/session')\";\n";
    expect(knots(roomGraph(tree('lib/model/hint.ts', text)))).toEqual([]);
  });
});
