// The interface's rooms in layers: every folder of src/lib and src/components, and every
// module at the top of src/lib, is a room; an import is an arrow from the importing room to
// the imported one. Rooms that reach each other through arrows form a knot; this check
// prints every knot and fails while there is one.
//
//   node scripts/check-layers.mjs          check src/
//   node scripts/check-layers.mjs --graph  also print each room's height and arrows
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, posix, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parse } from 'svelte/compiler';
import ts from 'typescript';

const SOURCE = /\.(ts|js|mjs|svelte)$/;

/** @typedef {Map<string, Map<string, string[]>>} Graph room → room it imports → every `file: 'specifier'` */

/**
 * The room a source file lives in, from its path relative to src/ (slashes). A folder of
 * src/lib or src/components that holds folders alone (`floors`) is a floor of rooms: each of
 * its folders is a room.
 * @param {string} path
 * @param {Set<string>} [floors]
 */
export function roomOf(path, floors = new Set()) {
  const parts = path.split('/');
  if (parts[0] === 'lib' || parts[0] === 'components') {
    if (parts.length === 2) return `${parts[0]}/${parts[1].replace(SOURCE, '')}`;
    const room = `${parts[0]}/${parts[1]}`;
    return floors.has(room) && parts.length > 3 ? `${room}/${parts[2]}` : room;
  }
  // src/assets and the like: a room each; the page's entry (main.ts, App.svelte) is the top.
  return parts.length > 1 ? parts[0] : 'app';
}

/**
 * The path relative to src/ an import names, or null for a package.
 * @param {string} from
 * @param {string} specifier
 * @returns {string | null}
 */
export function target(from, specifier) {
  let joined;
  if (specifier === '$lib' || specifier.startsWith('$lib/')) joined = posix.join('lib', specifier.slice(4));
  else if (specifier.startsWith('.')) joined = posix.join(posix.dirname(from), specifier);
  else return null;
  // Outside src/ (or src/ itself): no room.
  return joined === '.' || joined === '..' || joined.startsWith('../') ? null : joined.replace(/\/$/, '');
}

/**
 * The code of a source file: the file itself, or the texts of a component's scripts.
 * @param {string} path
 * @param {string} text
 * @returns {string[]}
 */
function scriptsOf(path, text) {
  if (!path.endsWith('.svelte')) return [text];
  const { module, instance } = parse(text, { modern: true });
  // The parser's program nodes carry their offsets in the file; their type does not say so.
  const at = (/** @type {unknown} */ node) => /** @type {{ start: number, end: number }} */ (node);
  return [module, instance].filter((s) => s !== null && s !== undefined).map((s) => text.slice(at(s.content).start, at(s.content).end));
}

/**
 * Every module a source file imports, as written: import and export declarations, import
 * types, and import() calls whose argument is a plain string (quoted or a template literal
 * without substitutions), read by TypeScript's own import scanner, which skips comments and
 * takes no other string for an import.
 * @param {string} path relative to src/
 * @param {string} text
 * @returns {string[]}
 */
export function importsOf(path, text) {
  return scriptsOf(path, text).flatMap((code) => ts.preProcessFile(code, true, true).importedFiles.map((f) => f.fileName));
}

/**
 * The folders of src/lib and src/components that hold no source file of their own, only
 * folders: floors of rooms.
 * @param {string[]} paths relative to src/
 * @returns {Set<string>}
 */
export function floorsOf(paths) {
  const folders = new Set();
  const withFiles = new Set();
  for (const path of paths) {
    const parts = path.split('/');
    if ((parts[0] !== 'lib' && parts[0] !== 'components') || parts.length < 3) continue;
    const folder = `${parts[0]}/${parts[1]}`;
    folders.add(folder);
    if (parts.length === 3) withFiles.add(folder);
  }
  return new Set([...folders].filter((folder) => !withFiles.has(folder)));
}

/**
 * The arrows between the rooms of `files` (path relative to src/ → text).
 * @param {Map<string, string>} files
 * @returns {Graph}
 */
export function roomGraph(files) {
  const floors = floorsOf([...files.keys()]);
  /** @type {Graph} */
  const graph = new Map();
  for (const [path, text] of files) {
    const from = roomOf(path, floors);
    if (!graph.has(from)) graph.set(from, new Map());
    for (const specifier of importsOf(path, text)) {
      const to = target(path, specifier);
      if (to === null) continue;
      const room = roomOf(to, floors);
      if (room === from) continue;
      const arrows = /** @type {Map<string, string[]>} */ (graph.get(from));
      arrows.set(room, [...(arrows.get(room) ?? []), `${path}: '${specifier}'`]);
      if (!graph.has(room)) graph.set(room, new Map());
    }
  }
  return graph;
}

/**
 * The rooms `room` imports.
 * @param {Graph} graph
 * @param {string} room
 */
const arrowsOf = (graph, room) => [...(graph.get(room)?.keys() ?? [])];

/**
 * The strongly connected components of more than one room (Tarjan), each sorted.
 * @param {Graph} graph
 * @returns {string[][]}
 */
export function knots(graph) {
  let next = 0;
  /** @type {Record<string, number>} */
  const index = {};
  /** @type {Record<string, number>} */
  const low = {};
  /** @type {string[]} */
  const stack = [];
  const onStack = new Set();
  /** @type {string[][]} */
  const found = [];
  /** @param {string} room */
  const visit = (room) => {
    index[room] = low[room] = next;
    next += 1;
    stack.push(room);
    onStack.add(room);
    for (const to of arrowsOf(graph, room)) {
      if (!(to in index)) {
        visit(to);
        low[room] = Math.min(low[room], low[to]);
      } else if (onStack.has(to)) {
        low[room] = Math.min(low[room], index[to]);
      }
    }
    if (low[room] !== index[room]) return;
    const component = stack.splice(stack.lastIndexOf(room));
    for (const member of component) onStack.delete(member);
    if (component.length > 1) found.push(component.sort());
  };
  for (const room of [...graph.keys()].sort()) if (!(room in index)) visit(room);
  return found;
}

/**
 * Each room's height: 0 for a room that imports no other, else one more than its highest arrow.
 * @param {Graph} graph
 */
export function heights(graph) {
  /** @type {Record<string, number>} */
  const height = {};
  /** @param {string} room @returns {number} */
  const of = (room) => {
    if (!(room in height)) height[room] = Math.max(-1, ...arrowsOf(graph, room).map(of)) + 1;
    return height[room];
  };
  for (const room of graph.keys()) of(room);
  return height;
}

/**
 * Every source file under `root`, as path (relative, slashes) → text.
 * @param {string} root
 * @returns {Map<string, string>}
 */
export function sources(root, dir = root, out = new Map()) {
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
  const found = knots(graph);
  if (process.argv.includes('--graph') && found.length === 0) {
    const height = heights(graph);
    const rooms = [...graph.keys()].sort((a, b) => height[b] - height[a] || (a < b ? -1 : 1));
    for (const room of rooms) console.log(`${height[room]} ${room} → ${arrowsOf(graph, room).sort().join(', ')}`);
  }
  for (const knot of found) {
    console.error(`rooms in a knot: ${knot.join(', ')}`);
    for (const room of knot) {
      for (const [to, where] of graph.get(room) ?? []) {
        if (!knot.includes(to)) continue;
        console.error(`  ${room} → ${to}`);
        for (const line of where) console.error(`      ${line}`);
      }
    }
  }
  if (found.length > 0) process.exit(1);
  console.log(`layers: ${graph.size} rooms, no knot`);
}
