// The account's routes; its back-end commands and event are those of $lib/plugins/authentication.
export { LOGIN_FAILURE } from '$lib/plugins/authentication';

/** Where a signed-in user goes. */
export const HOME_ROUTE = '/home/0';
/** Where log out leads. */
export const LOGIN_ROUTE = '/login';
