// The back end's `authentication` plugin: the Google sign-in through the browser, the kept
// token and the hosted client's kept session records.
import { invoke } from '$lib/bridge';

export const GET_TOKEN = 'plugin:authentication|get_token';
export const REFRESH_TOKEN = 'plugin:authentication|refresh_token';
export const GOOGLE_AUTH = 'plugin:authentication|google_auth';
export const CLOSE_SERVER = 'plugin:authentication|close_server';
export const SIGN_OUT = 'plugin:authentication|sign_out';
export const GET_SESSION = 'plugin:authentication|get_session';
export const SET_SESSION = 'plugin:authentication|set_session';

/** The event the back end sends when the sign-in window is closed before it ends. */
export const LOGIN_FAILURE = 'loginFailure';

/** `refresh_token`'s refusal of a token the provider no longer takes. */
export const REFUSED_TOKEN = 'Response';

/** Tokens travel as the provider's JSON record; the account code reads them. */
export const getToken = (): Promise<unknown> => invoke(GET_TOKEN);
export const refreshToken = (token: string): Promise<unknown> => invoke(REFRESH_TOKEN, { token });
export const googleAuth = (): Promise<unknown> => invoke(GOOGLE_AUTH);
export const closeServer = (): Promise<unknown> => invoke(CLOSE_SERVER);
export const signOut = (): Promise<unknown> => invoke(SIGN_OUT);
export const getSession = (key: string): Promise<unknown> => invoke(GET_SESSION, { key });
/** A null value removes the record. */
export const setSession = (key: string, value: unknown): Promise<unknown> => invoke(SET_SESSION, { key, value });

export const LOCAL_SERVICE = 'plugin:authentication|local_service';
export const SESSION_REFUSED = 'plugin:authentication|session_refused';

/** Whether the build's local sign-in service is up for this user (the back end logs why not). */
export const localService = (): Promise<unknown> => invoke(LOCAL_SERVICE);
/** Writes to the program's log that the service refused the session kept from an earlier run. */
export const sessionRefused = (): Promise<unknown> => invoke(SESSION_REFUSED);
