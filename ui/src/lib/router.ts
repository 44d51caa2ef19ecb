// A small router over the location's fragment: the path is the part after "#" (and before any
// "?"), "/" when there is none. Route patterns are matched case-insensitively, segment by
// segment: ":name" takes one non-empty segment, "*" takes the rest of the path (also nothing),
// and a trailing "/" on the path is allowed.
import { writable, type Readable } from 'svelte/store';

/** The path part of a fragment such as "#/home/0?x=1". */
export function pathOf(hash: string): string {
  const fragment = hash.startsWith('#') ? hash.slice(1) : hash;
  const query = fragment.indexOf('?');
  const path = query < 0 ? fragment : fragment.slice(0, query);
  return path === '' ? '/' : path;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The expression that a route pattern stands for. */
export function compilePattern(pattern: string): RegExp {
  let source = '';
  for (const part of pattern.split('/').filter((p) => p !== '')) {
    if (part.startsWith('*')) source += '/(.*)';
    else if (part.startsWith(':')) source += '/([^/]+?)';
    else source += '/' + escapeRegExp(part);
  }
  return new RegExp('^' + source + '/?$', 'i');
}

export interface Route<P, C> {
  pattern: string;
  page: P;
  /** Checked, with what the caller passes, when the route is the first to match; false shows nothing. */
  condition?: (context: C) => boolean;
}

/**
 * The page for a path: the first route whose pattern matches decides. When its condition fails
 * the answer is null; later routes are not tried.
 */
export function resolveRoute<P, C>(routes: readonly Route<P, C>[], path: string, context: C): P | null {
  const route = routes.find((r) => compilePattern(r.pattern).test(path));
  if (!route) return null;
  return !route.condition || route.condition(context) ? route.page : null;
}

/**
 * The rest of a path below a prefix of whole segments ("/login" in "/login/email/" leaves
 * "/email/"), matched case-insensitively; null when the path does not lie under the prefix.
 */
export function nestedPath(prefix: string, path: string): string | null {
  if (path.length < prefix.length || path.slice(0, prefix.length).toLowerCase() !== prefix.toLowerCase()) return null;
  const rest = path.slice(prefix.length);
  return rest === '' || rest.startsWith('/') ? rest : null;
}

function currentPath(): string {
  return typeof window === 'undefined' ? '/' : pathOf(window.location.hash);
}

const path = writable(currentPath(), (set) => {
  const follow = () => set(currentPath());
  follow();
  window.addEventListener('hashchange', follow);
  return () => window.removeEventListener('hashchange', follow);
});

/** The current route: the path part of the location's fragment. */
export const location: Readable<string> = { subscribe: path.subscribe };

/** Goes to a route; it becomes the location's fragment. */
export function push(route: string): void {
  window.location.hash = route.startsWith('#') ? route.slice(1) : route;
  // Followers see the new route at once, without waiting for "hashchange".
  path.set(currentPath());
}
