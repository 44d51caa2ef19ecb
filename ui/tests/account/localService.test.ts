// A development build's local sign-in service that is not up for this user: the client sends
// nothing, the forms answer as when the service cannot be reached, and a kept session stays
// kept for a run that has the service.
import { get } from 'svelte/store';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createAccount, emailSignIn, sendPasswordReset } from '$lib/account/email';
import { signInWithAccessToken } from '$lib/account/google';
import { keptSession, takeKeptUserHandedOut } from '$lib/account/keptSession';
import { resumeSession } from '$lib/account/resume';
import { formError } from '$lib/account/stores';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge } from '../fake-bridge';
import { toastLog } from '../toast-log';
import {
  createUserWithEmailAndPassword,
  fakeAuth,
  hostedResult,
  sendPasswordResetEmail,
  signInWithCredential,
  signInWithEmailAndPassword,
} from './firebase-auth-fake';
import { useAccountState } from './fixtures';

vi.mock('$lib/account/settings', async (original) => ({
  ...(await original<typeof import('$lib/account/settings')>()),
  authEmulator: 'http://127.0.0.1:9099',
}));

useAccountState();

const LOCAL_SERVICE = 'plugin:authentication|local_service';
const SESSION_REFUSED = 'plugin:authentication|session_refused';
const GET_SESSION = 'plugin:authentication|get_session';
const SET_SESSION = 'plugin:authentication|set_session';
const USER_KEY = 'firebase:authUser:AIza-key:[DEFAULT]';
const UNREACHABLE = 'Firebase: Error (auth/network-request-failed).';
const user = { uid: 'uid-1', email: 'ada@example.com', stsTokenManager: { refreshToken: 'r', accessToken: 'a', expirationTime: 1 } };

interface Persisting {
  _get(key: string): Promise<unknown>;
  _set(key: string, value: unknown): Promise<void>;
  _remove(key: string): Promise<void>;
}
const persistence = () => new (keptSession as unknown as new () => Persisting)();

async function warnings(work: () => Promise<unknown>) {
  const log = toastLog(toasts);
  await work();
  log.stop();
  return log.messages.map((m) => (m instanceof Error ? m.message : m));
}

beforeEach(() => {
  takeKeptUserHandedOut();
  fakeAuth.currentUser = null;
});

describe('the local sign-in service, not up for this user', () => {
  it.each([
    ['not running (or held by another user)', () => false],
    ['unanswered by the back end', () => {
      throw 'command failed';
    }],
  ])('when %s, no form calls the client; each answers as when the service cannot be reached', async (_, answer) => {
    installFakeBridge({ [LOCAL_SERVICE]: answer });
    const shown = await warnings(async () => {
      expect(await emailSignIn('ada@example.com', 'correct horse')).toBeNull();
      await createAccount('ada@example.com', 'correct horse');
      await sendPasswordReset('ada@example.com');
      await signInWithAccessToken('ya29.access');
    });
    for (const call of [signInWithEmailAndPassword, createUserWithEmailAndPassword, sendPasswordResetEmail, signInWithCredential])
      expect(call).not.toHaveBeenCalled();
    expect(shown.slice(0, 3)).toEqual([UNREACHABLE, UNREACHABLE, UNREACHABLE]);
    expect(shown).toHaveLength(4);
    expect(get(formError)).toBeNull();
  });

  it('keeps the session back from the client, and keeps it in the keyring when the client drops it', async () => {
    const fake = installFakeBridge({
      [LOCAL_SERVICE]: () => false,
      [GET_SESSION]: () => user,
      [SET_SESSION]: () => true,
    });
    const store = persistence();
    expect(await store._get(USER_KEY)).toBeNull();
    await store._remove(USER_KEY);
    expect(fake.calls.filter((c) => c.name === SET_SESSION)).toEqual([]);
    // Nothing was resumed, so nothing was refused.
    expect(await resumeSession()).toBe(false);
    expect(fake.calls.some((c) => c.name === SESSION_REFUSED)).toBe(false);
    // A sign-in in this run writes the record again, and a later removal removes it.
    await store._set(USER_KEY, user);
    await store._remove(USER_KEY);
    expect(fake.calls.filter((c) => c.name === SET_SESSION).map((c) => c.args.value)).toEqual([user, null]);
  });
});

describe('the local sign-in service, up for this user', () => {
  it('lets the forms call the client', async () => {
    installFakeBridge({ [LOCAL_SERVICE]: () => true });
    signInWithEmailAndPassword.mockResolvedValue(hostedResult('ada@example.com') as never);
    expect(await emailSignIn('ada@example.com', 'correct horse')).not.toBeNull();
    expect(signInWithEmailAndPassword).toHaveBeenCalledOnce();
  });

  it('says in the log, once, that the service refused the kept session the client was given', async () => {
    const fake = installFakeBridge({
      [LOCAL_SERVICE]: () => true,
      [GET_SESSION]: () => user,
      [SESSION_REFUSED]: () => null,
    });
    expect(await persistence()._get(USER_KEY)).not.toBeNull();
    // The client renewed nothing: it dropped the user.
    expect(await resumeSession()).toBe(false);
    expect(await resumeSession()).toBe(false);
    expect(fake.calls.filter((c) => c.name === SESSION_REFUSED)).toHaveLength(1);
  });

  it('says nothing when the kept session resumes', async () => {
    const fake = installFakeBridge({ [LOCAL_SERVICE]: () => true, [GET_SESSION]: () => user });
    await persistence()._get(USER_KEY);
    fakeAuth.currentUser = hostedResult('ada@example.com').user;
    expect(await resumeSession()).toBe(true);
    expect(fake.calls.some((c) => c.name === SESSION_REFUSED)).toBe(false);
  });
});
