// The interface's rooms in layers: every folder of src/lib and src/components, and every
// module at the top of src/lib, is a room; an import is an arrow from the importing room to
// the imported one. Rooms that reach each other through arrows form a knot; this check
// prints every knot and fails while there is one.
//
//   node scripts/check-layers.mjs          check src/
//   node scripts/check-layers.mjs --graph  also print each room's arrows
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE = /\.(ts|js|mjs|svelte)$/;
// import … from '…', export … from '…', import '…', import('…')
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g;

/** The room a source file lives in, from its path relative to src/ (slashes). */
export function roomOf(path) {
  const parts = path.split('/');
  if (parts[0] === 'lib' || parts[0] === 'components') {
    if (parts.length === 2) return `${parts[0]}/${parts[1].replace(SOURCE, '')}`;
    return `${parts[0]}/${parts[1]}`;
  }
  // src/assets and the like: a room each; the page's entry (main.ts, App.svelte) is the top.
  return parts.length > 1 ? parts[0] : 'app';
}

/** The path relative to src/ an import names, or null for a package. */
export function target(from, specifier) {
  if (specifier.startsWith('$lib/')) return `lib/${specifier.slice(5)}`;
  if (specifier === '$lib') return 'lib';
  if (!specifier.startsWith('.')) return null;
  const joined = join(dirname(from), specifier).split(sep).join('/');
  return joined.startsWith('..') ? null : joined;
}

/** Arrows between rooms: Map room → Map room → every `file: 'specifier'` tying them. */
export function roomGraph(files) {
  const graph = new Map();
  for (const [path, text] of files) {
    const from = roomOf(path);
    if (!graph.has(from)) graph.set(from, new Map());
    for (const match of text.matchAll(IMPORT)) {
      const to = target(path, match[1]);
      if (to === null) continue;
      const room = roomOf(to);
      if (room === from) continue;
      const arrows = graph.get(from);
      if (!arrows.has(room)) arrows.set(room, []);
      arrows.get(room).push(`${path}: '${match[1]}'`);
      if (!graph.has(room)) graph.set(room, new Map());
    }
  }
  return graph;
}

/** The strongly connected components of more than one room (Tarjan), each sorted. */
export function knots(graph) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (room) => {
    index.set(room, next);
    low.set(room, next);
    next += 1;
    stack.push(room);
    onStack.add(room);
    for (const to of graph.get(room).keys()) {
      if (!index.has(to)) {
        visit(to);
        low.set(room, Math.min(low.get(room), low.get(to)));
      } else if (onStack.has(to)) {
        low.set(room, Math.min(low.get(room), index.get(to)));
      }
    }
    if (low.get(room) === index.get(room)) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        onStack.delete(member);
        component.push(member);
      } while (member !== room);
      if (component.length > 1) found.push(component.sort());
    }
  };
  for (const room of [...graph.keys()].sort()) if (!index.has(room)) visit(room);
  return found;
}

function sources(root, dir = root, out = new Map()) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sources(root, path, out);
    else if (SOURCE.test(name)) out.set(relative(root, path).split(sep).join('/'), readFileSync(path, 'utf8'));
  }
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const src = resolve(dirname(fileURLToPath(import.meta.url)), '../src');
  const graph = roomGraph(sources(src));
  if (process.argv.includes('--graph')) {
    for (const [room, arrows] of [...graph].sort()) console.log(`${room} → ${[...arrows.keys()].sort().join(', ')}`);
  }
  const found = knots(graph);
  for (const knot of found) {
    console.error(`rooms in a knot: ${knot.join(', ')}`);
    for (const room of knot) {
      for (const [to, where] of graph.get(room)) {
        if (!knot.includes(to)) continue;
        console.error(`  ${room} → ${to}`);
        for (const line of where) console.error(`      ${line}`);
      }
    }
  }
  if (found.length > 0) process.exit(1);
  console.log(`layers: ${graph.size} rooms, no knot`);
}
