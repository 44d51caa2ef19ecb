// The hosted sign-in project and the maker's account service, as the build set them.
import type { FirebaseOptions } from 'firebase/app';

/** The hosted sign-in project's settings. */
export const authConfig: FirebaseOptions = {
  apiKey: import.meta.env.QS_AUTH_API_KEY,
  authDomain: import.meta.env.QS_AUTH_DOMAIN,
  projectId: import.meta.env.QS_AUTH_PROJECT_ID,
  storageBucket: import.meta.env.QS_AUTH_STORAGE_BUCKET,
  messagingSenderId: import.meta.env.QS_AUTH_MESSAGING_SENDER_ID,
  appId: import.meta.env.QS_AUTH_APP_ID,
};

/** The local sign-in service's origin; empty when the build signs in against the hosted one. */
export const authEmulator: string = import.meta.env.QS_AUTH_EMULATOR;

const accountService = import.meta.env.QS_ACCOUNT_SERVICE;

/**
 * Where the verification e-mail of a new account leads: the account service's creation page
 * with the address (percent-encoded) as its only query value. No password ever goes in it.
 */
export function accountCreationAddress(email: string, service: string = accountService): string {
  return `${new URL('/studio/create_user/', service).href}?email=${encodeURIComponent(email)}`;
}

/** Where the password-reset e-mail leads. */
export function passwordResetAddress(service: string = accountService): string {
  return new URL('/studio/reset_password', service).href;
}
