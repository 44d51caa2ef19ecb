import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { logOutOfAccount } from '$lib/account/logout';
import { authBusy, formError, mailSent } from '$lib/account/stores';
import { TOKEN_KEY } from '$lib/account/token';
import { currentUser, logOut, setSignOut } from '$lib/account/user';
import { installFakeBridge, Refusal } from '../fake-bridge';
import { signOut } from './firebase-auth-fake';
import { authToken, SIGN_OUT, storeToken, useAccountState } from './fixtures';

useAccountState();

describe('log out', () => {
  it('forgets the user and the stored token, signs out of both, and goes to "/login"', async () => {
    setSignOut(logOutOfAccount);
    storeToken(authToken(60));
    localStorage.setItem('other', 'kept');
    currentUser.set({ uid: 'u', email: 'ada@example.com' });
    const fake = installFakeBridge({ [SIGN_OUT]: () => null });
    await logOut();
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(localStorage.getItem('other')).toBe('kept');
    expect(get(currentUser)).toBeNull();
    expect(signOut).toHaveBeenCalledOnce();
    expect(fake.calls.map((c) => c.name)).toEqual([SIGN_OUT]);
    expect(window.location.hash).toBe('#/login');
  });

  it('signs out of the back end whatever the hosted sign-out answers, tells the failure and still leaves', async () => {
    const cases: [string, boolean, boolean, string][] = [
      ['the hosted sign-out fails', true, false, 'offline'],
      ["the back end's sign-out fails", false, true, 'NoKeyring'],
      ['both fail', true, true, 'NoKeyring'],
    ];
    for (const [what, hostedFails, backEndFails, told] of cases) {
      storeToken(authToken(60));
      currentUser.set({ uid: 'u', email: null });
      window.location.hash = '#/editor';
      signOut.mockReset();
      if (hostedFails) signOut.mockRejectedValue(new Error('offline'));
      const fake = installFakeBridge({
        [SIGN_OUT]: () => {
          if (backEndFails) throw new Refusal('NoKeyring');
          return null;
        },
      });
      const failure = await logOutOfAccount().then(() => 'none', (e: unknown) => (e instanceof Error ? e.message : e));
      expect(failure, what).toBe(told);
      expect(fake.calls.map((c) => c.name), what).toEqual([SIGN_OUT]);
      expect(localStorage.getItem(TOKEN_KEY), what).toBeNull();
      expect(get(currentUser), what).toBeNull();
      expect(window.location.hash, what).toBe('#/login');
    }
  });
});

describe('the signed-in user', () => {
  it('ends the forms\' state when a user is set, and only itself when cleared', () => {
    authBusy.set(true);
    mailSent.set(true);
    formError.set('Incorrect Email or Password');
    currentUser.set(null);
    expect([get(authBusy), get(mailSent), get(formError)]).toEqual([true, true, 'Incorrect Email or Password']);
    currentUser.update(() => ({ uid: 'u', email: null }));
    expect([get(authBusy), get(mailSent), get(formError)]).toEqual([false, false, null]);
  });
});
