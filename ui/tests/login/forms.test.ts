import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import AccountCreation from '../../src/components/login/AccountCreation.svelte';
import EmailSignInForm from '../../src/components/login/EmailSignInForm.svelte';
import PasswordField from '../../src/components/login/PasswordField.svelte';
import PasswordLost from '../../src/components/login/PasswordLost.svelte';
import { authBusy, mailSent } from '$lib/account/stores';
import { currentUser } from '$lib/account/user';
import { deferred } from '../toast-log';
import {
  createUserWithEmailAndPassword,
  hostedError,
  hostedResult,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
} from '../account/firebase-auth-fake';
import { flush, useAccountState } from '../account/fixtures';

useAccountState();

const AMBER = 'bg-[#ffb000]';

async function type(testId: string, value: string) {
  await fireEvent.input(screen.getByTestId(testId), { target: { value } });
}

describe('the password field', () => {
  const row = () => screen.getByTestId('password-row');
  const input = () => screen.getByTestId('password-input') as HTMLInputElement;

  it('is drawn red only while focused, filled and too short', async () => {
    render(PasswordField);
    await fireEvent.focus(input());
    expect(row()).not.toHaveClass('border-red-500');
    await type('password-input', '1234567');
    expect(row()).toHaveClass('border-red-500');
    await fireEvent.blur(input());
    expect(row()).not.toHaveClass('border-red-500');
    await fireEvent.focus(input());
    await type('password-input', '12345678');
    expect(row()).not.toHaveClass('border-red-500');
    await type('password-input', '');
    expect(row()).not.toHaveClass('border-red-500');
  });

  it('lets overrideValid decide the red border', async () => {
    render(PasswordField, { overrideValid: false });
    await fireEvent.focus(input());
    await type('password-input', 'long enough password');
    expect(row()).toHaveClass('border-red-500');
  });

  it('shows and hides its text with the eye button, hidden at first', async () => {
    render(PasswordField);
    expect(input().type).toBe('password');
    expect(input()).toBeRequired();
    expect(input().minLength).toBe(8);
    await fireEvent.click(screen.getByTestId('password-toggle'));
    expect(input().type).toBe('text');
    await fireEvent.click(screen.getByTestId('password-toggle'));
    expect(input().type).toBe('password');
  });
});

describe('the e-mail sign-in form', () => {
  it('signs in and goes to the editor route', async () => {
    signInWithEmailAndPassword.mockResolvedValue(hostedResult('ada@example.com') as never);
    render(EmailSignInForm);
    await type('email-input', 'ada@example.com');
    await type('password-input', 'correct horse');
    expect(screen.getByTestId('sign-in')).toHaveClass(AMBER);
    await fireEvent.click(screen.getByTestId('sign-in'));
    await flush();
    expect(signInWithEmailAndPassword).toHaveBeenCalledWith(expect.anything(), 'ada@example.com', 'correct horse');
    expect(get(currentUser)?.email).toBe('ada@example.com');
    expect(window.location.hash).toBe('#/home/0');
  });

  it('shows a wrong password under the form for 3000 ms and stays', async () => {
    vi.useFakeTimers();
    signInWithEmailAndPassword.mockRejectedValue(hostedError('auth/wrong-password'));
    render(EmailSignInForm);
    await type('email-input', 'ada@example.com');
    await type('password-input', 'wrong password');
    await fireEvent.click(screen.getByTestId('sign-in'));
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByTestId('form-error')).toHaveTextContent('Incorrect Email or Password');
    expect(screen.getByTestId('form-error')).toHaveClass('text-red-500');
    expect(get(authBusy)).toBe(false);
    expect(window.location.hash).not.toBe('#/home/0');
    await vi.advanceTimersByTimeAsync(2999);
    expect(screen.getByTestId('form-error')).toHaveTextContent('Incorrect Email or Password');
    await vi.advanceTimersByTimeAsync(1);
    expect(screen.getByTestId('form-error')).toHaveTextContent('');
  });

  it('stays black while the e-mail has no valid shape, and lets the browser refuse the form', async () => {
    render(EmailSignInForm);
    await type('email-input', 'not an address');
    await type('password-input', 'correct horse');
    expect(screen.getByTestId('email-input')).toHaveClass('border-red-500');
    expect(screen.getByTestId('sign-in')).toHaveClass('bg-black');
    expect(screen.getByTestId('sign-in')).not.toHaveClass(AMBER);
    await fireEvent.click(screen.getByTestId('sign-in'));
    await flush();
    expect(signInWithEmailAndPassword).not.toHaveBeenCalled();
  });

  it('leads to the password reset', async () => {
    render(EmailSignInForm);
    await fireEvent.click(screen.getByTestId('forgot-password'));
    expect(window.location.hash).toBe('#/login/password_lost');
  });
});

describe('account creation', () => {
  async function fill() {
    await type('email-input', 'a+b@example.com');
    await type('password-input', 'p&ssword1');
  }

  it('opens on its form even after an e-mail was sent, and needs the terms ticked', async () => {
    mailSent.set(true);
    render(AccountCreation);
    await tick();
    expect(screen.getByTestId('creation-form')).toBeInTheDocument();
    await fill();
    expect(screen.getByTestId('create-account')).toHaveClass(AMBER);
    await fireEvent.click(screen.getByTestId('create-account'));
    await flush();
    expect(createUserWithEmailAndPassword).not.toHaveBeenCalled();
    expect(screen.getByTestId('terms')).toHaveAttribute('name', 'services');
  });

  it('creates the account and shows the validation notice', async () => {
    createUserWithEmailAndPassword.mockResolvedValue(hostedResult('a+b@example.com') as never);
    sendEmailVerification.mockResolvedValue(undefined as never);
    render(AccountCreation);
    await fill();
    await fireEvent.click(screen.getByTestId('terms'));
    await fireEvent.click(screen.getByTestId('create-account'));
    await flush();
    expect(createUserWithEmailAndPassword).toHaveBeenCalledWith(expect.anything(), 'a+b@example.com', 'p&ssword1');
    expect(screen.getByTestId('validation-notice').textContent).toBe(
      'A validation link has been sent to your email address. Please validate your email before connecting',
    );
  });

  it('shows an address already in use in orange under the form', async () => {
    createUserWithEmailAndPassword.mockRejectedValue(hostedError('auth/email-already-in-use'));
    render(AccountCreation);
    await fill();
    await fireEvent.click(screen.getByTestId('terms'));
    await fireEvent.click(screen.getByTestId('create-account'));
    await flush();
    expect(screen.getByTestId('form-error')).toHaveTextContent('Email already in used');
    expect(screen.getByTestId('form-error')).toHaveClass('text-orange-500');
    expect(screen.getByTestId('creation-form')).toBeInTheDocument();
  });
});

describe('password reset', () => {
  it('shows the busy indicator while asking, then the confirmation, which stays when shown again', async () => {
    const sent = deferred<never>();
    sendPasswordResetEmail.mockReturnValue(sent.promise);
    const first = render(PasswordLost);
    expect(screen.getByTestId('send-email')).toHaveClass('rounded', 'bg-black');
    await type('email-input', 'nobody@example.com');
    expect(screen.getByTestId('send-email')).toHaveClass(AMBER);
    await fireEvent.click(screen.getByTestId('send-email'));
    await tick();
    expect(screen.getByTestId('loading-icon')).toBeInTheDocument();
    sent.reject(hostedError('auth/user-not-found'));
    await flush();
    const confirmation = screen.getByTestId('reset-confirmation');
    expect(confirmation.querySelector('h2')?.textContent).toBe('Message Sent!');
    expect(confirmation.querySelector('p')?.innerHTML.replace(/\s+/g, ' ').trim()).toBe(
      'If you entered a correct email address, you will receive an email with an invitation for recovering your password. <br> Check your spam folder, just in case. ;)',
    );
    first.unmount();
    render(PasswordLost);
    expect(screen.getByTestId('reset-confirmation')).toBeInTheDocument();
  });
});
