// The login page's own routes, below "/login", and the routes its pages go to.
import { nestedPath, resolveRoute, type Route } from '$lib/router';

export type LoginView = 'choice' | 'email' | 'creation' | 'lost';

export const LOGIN_PREFIX = '/login';

/** Where the login pages go. */
export const LOGIN_ROUTES = {
  choice: '/login/',
  email: '/login/email/',
  creation: '/login/account_creation',
  lost: '/login/password_lost',
} as const;

const views: readonly Route<LoginView, null>[] = [
  { pattern: '/', page: 'choice' },
  { pattern: '/email', page: 'email' },
  { pattern: '/account_creation', page: 'creation' },
  { pattern: '/password_lost', page: 'lost' },
];

/** The view of the login panel for a path; null when the panel shows nothing. */
export function loginView(path: string): LoginView | null {
  const rest = nestedPath(LOGIN_PREFIX, path);
  return rest === null ? null : resolveRoute(views, rest, null);
}

/** The back button shows everywhere but on the choice page's own route. */
export function showsBackButton(path: string): boolean {
  return path !== LOGIN_ROUTES.choice;
}
