// The back end's account commands and event.
export const GET_TOKEN = 'plugin:authentication|get_token';
export const REFRESH_TOKEN = 'plugin:authentication|refresh_token';
export const GOOGLE_AUTH = 'plugin:authentication|google_auth';
export const CLOSE_SERVER = 'plugin:authentication|close_server';
export const SIGN_OUT = 'plugin:authentication|sign_out';
export const GET_SESSION = 'plugin:authentication|get_session';
export const SET_SESSION = 'plugin:authentication|set_session';
export const LOGIN_FAILURE = 'loginFailure';

/** Where a signed-in user goes. */
export const HOME_ROUTE = '/home/0';
/** Where log out leads. */
export const LOGIN_ROUTE = '/login';
