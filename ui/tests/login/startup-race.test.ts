// Typing into the login fields while the page's start-up steps (the kept session, then the
// silent Google sign-in) are still running: their late answers must neither re-create a form
// nor take its text or its focus.
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { describe, expect, it, onTestFinished } from 'vitest';
import App from '../../src/App.svelte';
import { push } from '$lib/router';
import { deferred } from '../toast-log';
import { installFakeBridge } from '../fake-bridge';
import { fakeAuth } from '../account/firebase-auth-fake';
import { flush, GET_TOKEN, useAccountState } from '../account/fixtures';

useAccountState();

/** Types into the focused field as the browser does: each letter appended, then an input event. */
async function typeKeys(text: string) {
  for (const letter of text) {
    const field = document.activeElement as HTMLInputElement;
    await fireEvent.input(field, { target: { value: field.value + letter } });
  }
}

/** Starts the app with the kept-session read and the silent sign-in's token read held back until
 *  the test settles them. */
async function startSlowly() {
  const kept = deferred<void>();
  const token = deferred<null>();
  const ready = fakeAuth.authStateReady;
  fakeAuth.authStateReady = () => kept.promise;
  onTestFinished(() => {
    fakeAuth.authStateReady = ready;
  });
  installFakeBridge({ can_use_usb: () => true, [GET_TOKEN]: () => token.promise });
  render(App);
  await flush();
  return { kept, token };
}

describe('the login forms during the start-up steps', () => {
  it.each([
    ['/login/email/', 'email-form'],
    ['/login/account_creation', 'creation-form'],
    ['/login/password_lost', 'reset-form'],
  ])('on %s the form keeps its field, the focus and every letter while the kept session and the silent sign-in answer late', async (route, form) => {
    const { kept, token } = await startSlowly();
    push(route);
    await tick();
    const shown = screen.getByTestId(form);
    const email = screen.getByTestId('email-input') as HTMLInputElement;
    email.focus();
    await typeKeys('s');
    kept.resolve();
    await flush();
    await typeKeys('ec');
    token.resolve(null);
    await flush();
    await typeKeys('ond@example.com');
    expect(screen.getByTestId(form)).toBe(shown);
    expect(screen.getByTestId('email-input')).toBe(email);
    expect(document.activeElement).toBe(email);
    expect(email.value).toBe('second@example.com');
  });
});

describe('the choice of ways in during the start-up steps', () => {
  it('stays busy from the first frame until the silent sign-in ends, so its buttons never show and vanish', async () => {
    const { kept, token } = await startSlowly();
    expect(screen.queryByText('Sign in with Email')).toBeNull();
    kept.resolve();
    await flush();
    expect(screen.queryByText('Sign in with Email')).toBeNull();
    token.resolve(null);
    await flush();
    expect(screen.getByText('Sign in with Email')).toBeTruthy();
  });
});
