// Tokens as the back end answers them, and a clean account state for each test.
import { afterEach, beforeEach, vi } from 'vitest';
import { setTransport } from '$lib/bridge';
import { authBusy, formError, mailSent } from '$lib/account/stores';
import { currentUser } from '$lib/account/user';
import { TOKEN_KEY } from '$lib/account/token';
import { push } from '$lib/router';
import { resetFakeAuth } from './firebase-auth-fake';

export const GOOGLE_AUTH = 'plugin:authentication|google_auth';
export const GET_TOKEN = 'plugin:authentication|get_token';
export const REFRESH_TOKEN = 'plugin:authentication|refresh_token';
export const CLOSE_SERVER = 'plugin:authentication|close_server';
export const SIGN_OUT = 'plugin:authentication|sign_out';

const NOW = Date.UTC(2024, 4, 9, 7, 5, 3);

/** An `AuthToken` as `google_auth` and `refresh_token` answer it, expiring `offsetS` after now. */
export function authToken(offsetS: number, accessToken = 'ya29.access', refreshToken = '1//0refresh') {
  return { accessToken, expire: new Date(NOW + offsetS * 1000).toUTCString().replace('GMT', '+0000'), refreshToken };
}

export function storeToken(token: object): void {
  localStorage.setItem(TOKEN_KEY, JSON.stringify(token));
}

/** Fixed clock (timers left real), empty storage, fresh stores and a fresh fake client. */
export function useAccountState(): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    localStorage.clear();
    resetFakeAuth();
  });
  afterEach(() => {
    vi.useRealTimers();
    setTransport(undefined);
    currentUser.set(null);
    authBusy.set(false);
    mailSent.set(false);
    formError.set(null);
    push('/');
  });
}

export const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
