// The routes of the root component, in the order they are tried. The editor routes are open
// only while a user is signed in; otherwise the main area stays empty.
import type { SignedInUser } from '$lib/account/user';
import type { Route } from '$lib/router';

export type Page = 'editor' | 'login';

const signedIn = (user: SignedInUser | null) => user !== null;

export const routes: readonly Route<Page, SignedInUser | null>[] = [
  { pattern: '/home', page: 'editor', condition: signedIn },
  { pattern: '/home/:id', page: 'editor', condition: signedIn },
  { pattern: '/home/*', page: 'editor', condition: signedIn },
  { pattern: '/login', page: 'login' },
  { pattern: '/login/*', page: 'login' },
  { pattern: '*', page: 'login' },
];

/** The route the root goes to when it starts. */
export const START_ROUTE = '/login/';
