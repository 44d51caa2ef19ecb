import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { autoSignIn, browserLogin } from '$lib/account/google';
import { authBusy } from '$lib/account/stores';
import { TOKEN_KEY } from '$lib/account/token';
import { currentUser } from '$lib/account/user';
import { toasts } from '$lib/notices/toasts';
import { deferred, toastLog } from '../toast-log';
import { installFakeBridge, Refusal } from '../fake-bridge';
import { keptSession } from '$lib/account/keptSession';
import { connectAuthEmulator, GoogleAuthProvider, hostedError, hostedResult, initializeAuth, signInWithCredential } from './firebase-auth-fake';
import { authToken, CLOSE_SERVER, flush, GET_TOKEN, GOOGLE_AUTH, REFRESH_TOKEN, SIGN_OUT, storeToken, useAccountState } from './fixtures';

// The words the user reads, as the interface must show them.
const LOGIN_FAILED = 'Login Failed, Please try again';

useAccountState();

const names = (fake: { calls: { name: string }[] }) => fake.calls.map((c) => c.name);

function acceptGoogle() {
  signInWithCredential.mockImplementation(async () => hostedResult('ada@example.com') as never);
}

describe('the hosted client', () => {
  it('keeps its session through the back end, and a build without the local service never names it', () => {
    expect(initializeAuth).toHaveBeenCalledWith(expect.anything(), { persistence: keptSession });
    expect(connectAuthEmulator).not.toHaveBeenCalled();
  });
});

describe('silent sign-in', () => {
  it('signs in with a stored token that is still valid, asking the back end only to close its server', async () => {
    storeToken(authToken(60, 'ya29.valid'));
    acceptGoogle();
    const fake = installFakeBridge({ [CLOSE_SERVER]: () => null });
    await autoSignIn(false);
    expect(names(fake)).toEqual([CLOSE_SERVER]);
    expect(GoogleAuthProvider.credential).toHaveBeenCalledWith(null, 'ya29.valid');
    expect(get(currentUser)).toEqual({ uid: 'uid-1', email: 'ada@example.com' });
    expect(window.location.hash).toBe('#/home/0');
    expect(get(authBusy)).toBe(false);
  });

  it('asks get_token when web storage holds nothing, and uses the kept token', async () => {
    acceptGoogle();
    const fake = installFakeBridge({ [GET_TOKEN]: () => authToken(3600, 'ya29.kept'), [CLOSE_SERVER]: () => null });
    await autoSignIn(false);
    expect(names(fake)).toEqual([GET_TOKEN, CLOSE_SERVER]);
    expect(GoogleAuthProvider.credential).toHaveBeenCalledWith(null, 'ya29.kept');
    expect(window.location.hash).toBe('#/home/0');
  });

  it('refreshes an expired token and signs in with the new access token, leaving storage as it was', async () => {
    const old = authToken(-10, 'ya29.old', '1//0keep');
    storeToken(old);
    acceptGoogle();
    const fake = installFakeBridge({
      [REFRESH_TOKEN]: ({ token }) => authToken(3600, 'ya29.new', token as string),
      [CLOSE_SERVER]: () => null,
    });
    await autoSignIn(false);
    expect(fake.calls).toEqual([
      { name: REFRESH_TOKEN, args: { token: '1//0keep' } },
      { name: CLOSE_SERVER, args: {} },
    ]);
    expect(GoogleAuthProvider.credential).toHaveBeenCalledWith(null, 'ya29.new');
    expect(JSON.parse(localStorage.getItem(TOKEN_KEY)!)).toEqual(old);
    expect(window.location.hash).toBe('#/home/0');
  });

  it('keeps the token when the refresh fails with "Internal", warning once and staying on the page', async () => {
    storeToken(authToken(-10));
    const log = toastLog(toasts);
    const fake = installFakeBridge({ [REFRESH_TOKEN]: () => { throw new Refusal('Internal'); } });
    await autoSignIn(true);
    log.stop();
    expect(log.messages).toEqual(['Internal']);
    expect(names(fake)).toEqual([REFRESH_TOKEN]);
    expect(localStorage.getItem(TOKEN_KEY)).not.toBeNull();
    expect(window.location.hash).not.toBe('#/home/0');
    expect(get(authBusy)).toBe(false);
  });

  it('forgets a refused refresh token in web storage and in the back end, so the next try opens the browser', async () => {
    storeToken(authToken(-10));
    localStorage.setItem('other', 'x');
    const fake = installFakeBridge({
      [REFRESH_TOKEN]: () => { throw new Refusal('Response'); },
      [SIGN_OUT]: () => null,
      [GET_TOKEN]: () => null,
      [GOOGLE_AUTH]: () => { throw new Refusal('Internal'); },
    });
    await autoSignIn(true);
    expect(localStorage.length).toBe(0);
    expect(names(fake)).toEqual([REFRESH_TOKEN, SIGN_OUT]);
    await autoSignIn(true);
    expect(names(fake).slice(2)).toEqual([GET_TOKEN, GOOGLE_AUTH]);
  });

  it('does nothing without a token when the browser is not allowed', async () => {
    const fake = installFakeBridge({ [GET_TOKEN]: () => null });
    await autoSignIn(false);
    expect(names(fake)).toEqual([GET_TOKEN]);
    expect(get(authBusy)).toBe(false);
    expect(signInWithCredential).not.toHaveBeenCalled();
  });

  it.each([
    ['an unreadable stored text', () => localStorage.setItem(TOKEN_KEY, '{not json')],
    ['a stored text that is no record', () => localStorage.setItem(TOKEN_KEY, 'null')],
  ])('treats %s as no token', async (_, prepare) => {
    prepare();
    const fake = installFakeBridge();
    await autoSignIn(false);
    expect(fake.calls).toEqual([]);
    expect(get(authBusy)).toBe(false);
  });

  it('still goes to the editor route when the hosted sign-in fails, but no user is set', async () => {
    storeToken(authToken(60));
    signInWithCredential.mockImplementation(async () => { throw hostedError('auth/invalid-credential', 'bad credential'); });
    const log = toastLog(toasts);
    installFakeBridge({ [CLOSE_SERVER]: () => { throw new Refusal('Internal'); } });
    await autoSignIn(false);
    log.stop();
    expect(log.messages.map((m) => (m as Error).message)).toEqual(['bad credential']);
    expect(get(currentUser)).toBeNull();
    expect(window.location.hash).toBe('#/home/0');
  });

  it('is busy while it waits for the back end', async () => {
    const answer = deferred<unknown>();
    installFakeBridge({ [GET_TOKEN]: () => answer.promise });
    const run = autoSignIn(false);
    expect(get(authBusy)).toBe(true);
    answer.resolve(null);
    await run;
    expect(get(authBusy)).toBe(false);
  });
});

describe('Google sign-in in the browser', () => {
  it('signs in with the token google_auth answers and writes nothing to web storage', async () => {
    acceptGoogle();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const fake = installFakeBridge({
      [GET_TOKEN]: () => null,
      [GOOGLE_AUTH]: () => authToken(3600, 'ya29.browser'),
      [CLOSE_SERVER]: () => null,
    });
    await autoSignIn(true);
    expect(names(fake)).toEqual([GET_TOKEN, GOOGLE_AUTH, CLOSE_SERVER]);
    expect(GoogleAuthProvider.credential).toHaveBeenCalledWith(null, 'ya29.browser');
    expect(window.location.hash).toBe('#/home/0');
    expect(setItem).not.toHaveBeenCalled();
    expect(localStorage.length).toBe(0);
    expect(fake.listenerCount('loginFailure')).toBe(0);
    setItem.mockRestore();
  });

  it('answers a closed sign-in window by warning, ending the busy state and stopping the server', async () => {
    const answer = deferred<unknown>();
    const fake = installFakeBridge({
      [GOOGLE_AUTH]: () => answer.promise,
      [CLOSE_SERVER]: () => {
        answer.reject(new Refusal('Internal'));
        return null;
      },
    });
    const log = toastLog(toasts);
    authBusy.set(true);
    const login = browserLogin();
    await flush();
    expect(fake.listenerCount('loginFailure')).toBe(1);
    fake.fire('loginFailure', null);
    expect(get(authBusy)).toBe(false);
    expect(await login).toBeNull();
    log.stop();
    expect(log.messages).toEqual([LOGIN_FAILED, '"Internal"']);
    expect(names(fake)).toEqual([GOOGLE_AUTH, CLOSE_SERVER]);
    expect(fake.listenerCount('loginFailure')).toBe(0);
  });

  it('shows an error object of google_auth as its JSON text', async () => {
    installFakeBridge({ [GOOGLE_AUTH]: () => { throw new Refusal({ Other: 1 }); } });
    const log = toastLog(toasts);
    expect(await browserLogin()).toBeNull();
    log.stop();
    expect(log.messages).toEqual(['{"Other":1}']);
  });
});

describe('web storage', () => {
  it.each<[string, Record<string, () => unknown>]>([
    ['a kept token', { [GET_TOKEN]: () => authToken(60, 'ya29.secret', '1//0secret') }],
    ['a refreshed token', {
      [GET_TOKEN]: () => authToken(-60, 'ya29.old', '1//0secret'),
      [REFRESH_TOKEN]: () => authToken(3600, 'ya29.secret', '1//0secret'),
    }],
    ['a browser sign-in', { [GET_TOKEN]: () => null, [GOOGLE_AUTH]: () => authToken(3600, 'ya29.secret', '1//0secret') }],
  ])('receives no token after a sign-in with %s', async (_, handlers) => {
    acceptGoogle();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    installFakeBridge({ ...handlers, [CLOSE_SERVER]: () => null });
    await autoSignIn(true);
    expect(get(currentUser)).not.toBeNull();
    const written = setItem.mock.calls.map((call) => call.join(' '));
    setItem.mockRestore();
    expect(written.filter((w) => w.includes(TOKEN_KEY) || w.includes('secret'))).toEqual([]);
    expect(Object.keys(localStorage)).toEqual([]);
  });
});
