import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { createAccount, emailSignIn, sendPasswordReset } from '$lib/account/email';
import { authBusy, formError, mailSent } from '$lib/account/stores';
import { currentUser } from '$lib/account/user';
import { toasts } from '$lib/notices/toasts';
import { deferred, toastLog } from '../toast-log';
import {
  createUserWithEmailAndPassword,
  hostedError,
  hostedResult,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut,
} from './firebase-auth-fake';
import { useAccountState } from './fixtures';

// The words the user reads, as the interface must show them.
const WRONG_CREDENTIALS = 'Incorrect Email or Password';
const EMAIL_IN_USE = 'Email already in used';
const LINK_ERROR = 'Error with the link. Please try again';

useAccountState();

const SERVICE = 'https://account.quelvari-studio.invalid';

/** Runs `work` and answers what it showed: the form line and the warnings. */
async function shown(work: () => Promise<unknown>) {
  const log = toastLog(toasts);
  await work();
  log.stop();
  return { form: get(formError), warnings: log.messages.map((m) => (m instanceof Error ? m.message : m)) };
}

describe('e-mail sign-in', () => {
  it('sets the user and answers the result', async () => {
    const result = hostedResult('ada@example.com');
    signInWithEmailAndPassword.mockResolvedValue(result as never);
    formError.set('old');
    const answer = await emailSignIn('ada@example.com', 'correct horse');
    expect(signInWithEmailAndPassword).toHaveBeenCalledWith(expect.anything(), 'ada@example.com', 'correct horse');
    expect(answer).toBe(result);
    expect(get(currentUser)).toEqual({ uid: 'uid-1', email: 'ada@example.com' });
    expect(get(formError)).toBeNull();
  });

  it.each([
    ['auth/wrong-password', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/invalid-credential', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/invalid-email', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/user-not-found', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/user-cancelled', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/user-disabled', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/user-mismatch', { form: WRONG_CREDENTIALS, warnings: [] }],
    ['auth/too-many-requests', { form: null, warnings: ['Firebase: Error (auth/too-many-requests).'] }],
  ])('shows %s as the form says', async (code, expected) => {
    signInWithEmailAndPassword.mockRejectedValue(hostedError(code));
    let answer: unknown = 'unset';
    expect(await shown(async () => (answer = await emailSignIn('a@b.c', 'password1')))).toEqual(expected);
    expect(answer).toBeNull();
    expect(get(authBusy)).toBe(false);
  });

  it('shows a failure that is not the hosted service\'s as its JSON text', async () => {
    signInWithEmailAndPassword.mockRejectedValue({ reason: 'offline' });
    expect(await shown(() => emailSignIn('a@b.c', 'password1'))).toEqual({ form: null, warnings: ['{"reason":"offline"}'] });
  });

  it('is busy while the request runs', async () => {
    const answer = deferred<never>();
    signInWithEmailAndPassword.mockReturnValue(answer.promise);
    const run = emailSignIn('a@b.c', 'password1');
    expect(get(authBusy)).toBe(true);
    answer.reject(hostedError('auth/wrong-password'));
    await run;
    expect(get(authBusy)).toBe(false);
  });

  it('clears the form error 3000 ms after it was set, even when a newer one came since', async () => {
    vi.useFakeTimers();
    formError.set('first');
    vi.advanceTimersByTime(2000);
    formError.set('second');
    vi.advanceTimersByTime(1000);
    expect(get(formError)).toBeNull();
  });
});

describe('account creation', () => {
  it('creates the account and sends a verification e-mail whose address carries the e-mail only', async () => {
    const created = hostedResult('a+b@example.com');
    createUserWithEmailAndPassword.mockResolvedValue(created as never);
    sendEmailVerification.mockResolvedValue(undefined as never);
    await createAccount('a+b@example.com', 'p&ss word=1');
    expect(createUserWithEmailAndPassword).toHaveBeenCalledWith(expect.anything(), 'a+b@example.com', 'p&ss word=1');
    expect(sendEmailVerification).toHaveBeenCalledWith(created.user, {
      url: `${SERVICE}/studio/create_user/?email=a%2Bb%40example.com`,
      handleCodeInApp: true,
    });
    const { url } = sendEmailVerification.mock.calls[0][1] as { url: string };
    expect(url).not.toMatch(/p&ss|p%26ss|password/);
    expect(new URL(url).searchParams.get('email')).toBe('a+b@example.com');
    expect(signOut).toHaveBeenCalledOnce();
    expect(get(authBusy)).toBe(false);
    expect(get(mailSent)).toBe(true);
    expect(get(currentUser)).toBeNull();
  });

  it.each([
    ['auth/email-already-in-use', { form: EMAIL_IN_USE, warnings: [] }],
    ['auth/invalid-email', { form: LINK_ERROR, warnings: [] }],
    ['auth/code-expired', { form: LINK_ERROR, warnings: [] }],
    ['auth/weak-password', { form: null, warnings: ['Firebase: Error (auth/weak-password).'] }],
  ])('shows a refused creation (%s) and sends nothing', async (code, expected) => {
    createUserWithEmailAndPassword.mockRejectedValue(hostedError(code));
    expect(await shown(() => createAccount('a@b.c', 'password1'))).toEqual(expected);
    expect(sendEmailVerification).not.toHaveBeenCalled();
    expect(get(mailSent)).toBe(false);
    expect(get(authBusy)).toBe(false);
  });

  it('signs the new account out again when its e-mail cannot be sent, and shows why', async () => {
    createUserWithEmailAndPassword.mockResolvedValue(hostedResult('a@b.c') as never);
    sendEmailVerification.mockRejectedValue(new TypeError('network down'));
    expect(await shown(() => createAccount('a@b.c', 'password1'))).toEqual({ form: null, warnings: ['{}'] });
    expect(signOut).toHaveBeenCalledOnce();
    expect(get(mailSent)).toBe(false);
  });
});

describe('password reset', () => {
  it('sends the reset e-mail to the reset page and reads as sent', async () => {
    sendPasswordResetEmail.mockResolvedValue(undefined as never);
    expect(await shown(() => sendPasswordReset('ada@example.com'))).toEqual({ form: null, warnings: [] });
    expect(sendPasswordResetEmail).toHaveBeenCalledWith(expect.anything(), 'ada@example.com', {
      url: `${SERVICE}/studio/reset_password`,
      handleCodeInApp: true,
    });
    expect([get(authBusy), get(mailSent)]).toEqual([false, true]);
  });

  it.each([
    ['auth/user-not-found', []],
    ['auth/user-cancelled', []],
    ['auth/user-disabled', []],
    ['auth/invalid-email', ['Firebase: Error (auth/invalid-email).']],
  ])('reads as sent after %s, warning only for unknown codes', async (code, warnings) => {
    sendPasswordResetEmail.mockRejectedValue(hostedError(code));
    expect(await shown(() => sendPasswordReset('nobody@example.com'))).toEqual({ form: null, warnings });
    expect([get(authBusy), get(mailSent)]).toEqual([false, true]);
  });
});
