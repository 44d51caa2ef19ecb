import { describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { location, nestedPath, pathOf, push, resolveRoute } from '$lib/router';
import { routes } from '$lib/shell/routes';

const user = { uid: 'u', email: 'ada@example.com' };

describe('the router', () => {
  it.each([
    ['', '/'],
    ['#', '/'],
    ['#/home/0', '/home/0'],
    ['#/login/?next=1', '/login/'],
  ])('reads the path of the fragment %j as %j', (hash, path) => {
    expect(pathOf(hash)).toBe(path);
  });

  it.each([
    // path, page signed in, page signed out
    ['/home', 'editor', null],
    ['/home/', 'editor', null],
    ['/home/0', 'editor', null],
    ['/HOME/0', 'editor', null],
    ['/home/0/track/2', 'editor', null],
    ['/login', 'login', 'login'],
    ['/login/', 'login', 'login'],
    ['/login/reset', 'login', 'login'],
    ['/', 'login', 'login'],
    ['/homework', 'login', 'login'],
    ['/elsewhere/x', 'login', 'login'],
  ])('routes %s to %s with a user and to %s without', (path, withUser, withoutUser) => {
    expect(resolveRoute(routes, path, user)).toBe(withUser);
    expect(resolveRoute(routes, path, null)).toBe(withoutUser);
  });

  it('tries no later route when the first match refuses', () => {
    const table = [
      { pattern: '/a/:id', page: 'first', condition: () => false },
      { pattern: '*', page: 'fallback' },
    ];
    expect(resolveRoute(table, '/a/1', null)).toBeNull();
    expect(resolveRoute(table, '/a', null)).toBe('fallback');
  });

  it('goes to a route through the fragment and follows changes made elsewhere', async () => {
    const seen: string[] = [];
    const stop = location.subscribe((p) => seen.push(p));
    push('/home/0');
    expect(window.location.hash).toBe('#/home/0');
    expect(get(location)).toBe('/home/0');
    window.location.hash = '#/login/reset';
    await new Promise((resolve) => window.addEventListener('hashchange', resolve, { once: true }));
    stop();
    expect(seen.slice(-2)).toEqual(['/home/0', '/login/reset']);
  });
});

describe('nestedPath', () => {
  it.each([
    ['/login', '/login/email/', '/email/'],
    ['/login', '/LOGIN', ''],
    ['/login', '/login/', '/'],
    ['/login', '/loginx', null],
    ['/login', '/home/0', null],
    ['/login', '/', null],
  ])('below %s, %s leaves %j', (prefix, path, rest) => {
    expect(nestedPath(prefix, path)).toBe(rest);
  });
});
