import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import App from '../../src/App.svelte';
import LoginPage from '../../src/components/login/LoginPage.svelte';
import { authBusy, mailSent } from '$lib/account/stores';
import { currentUser } from '$lib/account/user';
import { push } from '$lib/router';
import { toasts } from '$lib/notices/toasts';
import { deferred } from '../toast-log';
import { installFakeBridge } from '../fake-bridge';
import { fakeAuth, hostedResult, signInWithCredential } from '../account/firebase-auth-fake';
import { authToken, CLOSE_SERVER, flush, GET_TOKEN, GOOGLE_AUTH, storeToken, useAccountState } from '../account/fixtures';

useAccountState();

async function at(route: string) {
  push(route);
  await tick();
}

describe('the login page', () => {
  it('signs in silently at start with a valid stored token: busy first, then the editor, without a click', async () => {
    storeToken(authToken(60));
    const hosted = deferred<never>();
    signInWithCredential.mockReturnValue(hosted.promise);
    installFakeBridge({ can_use_usb: () => true, [CLOSE_SERVER]: () => null });
    render(App);
    await flush();
    expect(screen.getByTestId('loading-icon')).toBeInTheDocument();
    expect(screen.queryByTestId('login-choice')).toBeNull();
    hosted.resolve(hostedResult('ada@example.com') as never);
    await flush();
    expect(window.location.hash).toBe('#/home/0');
    expect(screen.getByTestId('editor-page')).toBeInTheDocument();
  });

  it('opens the editor without a click for the user the hosted client kept, and asks for no Google token', async () => {
    fakeAuth.currentUser = hostedResult('ada@example.com', 'uid-kept').user;
    const fake = installFakeBridge({ can_use_usb: () => true, [GET_TOKEN]: () => null });
    render(App);
    await flush();
    expect(window.location.hash).toBe('#/home/0');
    expect(screen.getByTestId('editor-page')).toBeInTheDocument();
    expect(get(currentUser)).toEqual({ uid: 'uid-kept', email: 'ada@example.com' });
    expect(fake.calls.map((c) => c.name)).not.toContain(GET_TOKEN);
  });

  it('offers the ways in once the silent sign-in finds no token, without opening the browser', async () => {
    const fake = installFakeBridge({ [GET_TOKEN]: () => null });
    await at('/login/');
    render(LoginPage);
    await flush();
    expect(fake.calls.map((c) => c.name)).toEqual([GET_TOKEN]);
    const choice = screen.getByTestId('login-choice');
    expect(within(choice).getAllByRole('button').map((b) => b.textContent?.trim())).toEqual([
      'Sign in with Email',
      'Login with Google',
      "Don't have an account? Create one!",
    ]);
    expect(screen.getByRole('img', { name: 'Quelvari studio logo' })).toBeInTheDocument();
  });

  it.each([
    ['/login/', 'login-choice', false],
    ['/login', 'login-choice', true],
    ['/login/email/', 'email-form', true],
    ['/login/account_creation', 'creation-form', true],
    ['/login/password_lost', 'reset-form', true],
  ])('on %s shows %s, with a back button: %s', async (route, view, back) => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    await at(route);
    render(LoginPage);
    await flush();
    expect(screen.getByTestId(view)).toBeInTheDocument();
    expect(screen.queryByTestId('login-back') !== null).toBe(back);
  });

  it('shows an empty panel on a route outside "/login"', async () => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    await at('/elsewhere');
    render(LoginPage);
    await flush();
    expect(screen.getByTestId('login-view')).toBeEmptyDOMElement();
  });

  it('goes back to the choice and forgets a sent e-mail with the back button', async () => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    await at('/login/password_lost');
    mailSent.set(true);
    render(LoginPage);
    await flush();
    expect(screen.getByTestId('reset-confirmation')).toBeInTheDocument();
    await fireEvent.click(screen.getByTestId('login-back'));
    expect(window.location.hash).toBe('#/login/');
    expect(get(mailSent)).toBe(false);
    expect(screen.getByTestId('login-choice')).toBeInTheDocument();
    expect(screen.queryByTestId('login-back')).toBeNull();
  });

  it('shows the toasts, one per entry', async () => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    render(LoginPage);
    toasts.warning('first');
    toasts.warning('second');
    await tick();
    const shown = within(screen.getByTestId('login-toasts')).getAllByTestId('toast-message').map((t) => t.textContent);
    expect(shown.slice(-2)).toEqual(['first', 'second']);
  });
});

describe('the choice of ways in', () => {
  beforeEach(() => at('/login/'));

  it('offers no button while a sign-in runs', async () => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    render(LoginPage);
    await flush();
    authBusy.set(true);
    await tick();
    expect(screen.getByTestId('loading-icon')).toBeInTheDocument();
    expect(within(screen.getByTestId('login-view')).queryAllByRole('button')).toEqual([]);
  });

  it('goes straight to the editor route with "Login with Google" when a user is signed in', async () => {
    const fake = installFakeBridge({ [GET_TOKEN]: () => null });
    render(LoginPage);
    await flush();
    currentUser.set({ uid: 'u', email: 'ada@example.com' });
    fake.calls.length = 0;
    await fireEvent.click(screen.getByTestId('choice-google'));
    expect(window.location.hash).toBe('#/home/0');
    expect(fake.calls).toEqual([]);
  });

  it('opens the browser sign-in with "Login with Google" when no token can be refreshed', async () => {
    const answer = deferred<unknown>();
    const fake = installFakeBridge({ [GET_TOKEN]: () => null, [GOOGLE_AUTH]: () => answer.promise, [CLOSE_SERVER]: () => null });
    signInWithCredential.mockResolvedValue(hostedResult('ada@example.com') as never);
    render(LoginPage);
    await flush();
    await fireEvent.click(screen.getByTestId('choice-google'));
    await flush();
    expect(fake.calls.map((c) => c.name)).toEqual([GET_TOKEN, GET_TOKEN, GOOGLE_AUTH]);
    expect(screen.getByTestId('loading-icon')).toBeInTheDocument();
    answer.resolve(authToken(3600));
    await flush();
    expect(get(currentUser)).toEqual({ uid: 'uid-1', email: 'ada@example.com' });
    expect(window.location.hash).toBe('#/home/0');
  });

  it.each([
    ['choice-email', '#/login/email/'],
    ['choice-create', '#/login/account_creation'],
  ])('goes on with %s', async (button, hash) => {
    installFakeBridge({ [GET_TOKEN]: () => null });
    render(LoginPage);
    await flush();
    await fireEvent.click(screen.getByTestId(button));
    expect(window.location.hash).toBe(hash);
  });
});
