// E-mail and password accounts of the hosted service: signing in, creating an account
// (confirmed by a verification e-mail) and resetting a password.
import {
  createUserWithEmailAndPassword,
  sendEmailVerification,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut,
  type UserCredential,
} from 'firebase/auth';
import { toasts } from '$lib/notices/toasts';
import { hostedAuth, isHostedError, jsonText } from './hosted';
import { requireSignInService } from './localService';
import { accountCreationAddress, passwordResetAddress } from './settings';
import { authBusy, formError, mailSent } from './stores';
import { currentUser, signedInUser } from './user';

export const WRONG_CREDENTIALS = 'Incorrect Email or Password';
export const EMAIL_IN_USE = 'Email already in used';
export const LINK_ERROR = 'Error with the link. Please try again';

/** Hosted error codes shown in the form's error line (a text) or not at all (null). */
type Quiet = Readonly<Record<string, string | null>>;

const SIGN_IN_ERRORS: Quiet = {
  'auth/wrong-password': WRONG_CREDENTIALS,
  // What the service answers for a wrong password while it hides which addresses exist.
  'auth/invalid-credential': WRONG_CREDENTIALS,
  'auth/invalid-email': WRONG_CREDENTIALS,
  'auth/user-not-found': WRONG_CREDENTIALS,
  'auth/user-cancelled': WRONG_CREDENTIALS,
  'auth/user-disabled': WRONG_CREDENTIALS,
  'auth/user-mismatch': WRONG_CREDENTIALS,
};

const CREATION_ERRORS: Quiet = {
  'auth/email-already-in-use': EMAIL_IN_USE,
  'auth/invalid-email': LINK_ERROR,
  'auth/code-expired': LINK_ERROR,
};

const RESET_ERRORS: Quiet = {
  'auth/user-not-found': null,
  'auth/user-cancelled': null,
  'auth/user-disabled': null,
};

/** Shows a failure: a known code in the form line (or nowhere), others as warnings. */
function showFailure(error: unknown, known: Quiet): void {
  if (!isHostedError(error)) {
    toasts.warning(jsonText(error));
  } else if (Object.hasOwn(known, error.code)) {
    const text = known[error.code];
    if (text !== null) formError.set(text);
  } else {
    toasts.warning(error.message);
  }
}

/** Signs in with an e-mail address and a password; nothing on failure. */
export async function emailSignIn(email: string, password: string): Promise<UserCredential | null> {
  authBusy.set(true);
  try {
    await requireSignInService();
    const result = await signInWithEmailAndPassword(hostedAuth, email, password);
    currentUser.set(signedInUser(result.user));
    return result;
  } catch (error) {
    authBusy.set(false);
    showFailure(error, SIGN_IN_ERRORS);
    return null;
  }
}

/**
 * Creates the account and sends its verification e-mail, whose continue address carries the
 * e-mail address only. The new account is signed out again: it signs in once verified.
 */
export async function createAccount(email: string, password: string): Promise<void> {
  authBusy.set(true);
  try {
    await requireSignInService();
    const created = await createUserWithEmailAndPassword(hostedAuth, email, password);
    try {
      await sendEmailVerification(created.user, { url: accountCreationAddress(email), handleCodeInApp: true });
    } finally {
      await signOut(hostedAuth).catch((error: unknown) => console.warn('sign-out after creation failed', error));
    }
    authBusy.set(false);
    mailSent.set(true);
  } catch (error) {
    authBusy.set(false);
    showFailure(error, CREATION_ERRORS);
  }
}

/** Sends a password-reset e-mail; the page then reads as sent whatever the answer. */
export async function sendPasswordReset(email: string): Promise<void> {
  authBusy.set(true);
  try {
    await requireSignInService();
    await sendPasswordResetEmail(hostedAuth, email, { url: passwordResetAddress(), handleCodeInApp: true });
  } catch (error) {
    showFailure(error, RESET_ERRORS);
  } finally {
    authBusy.set(false);
    mailSent.set(true);
  }
}
