// The hosted sign-in client, made once when the script loads. A build that names the local
// sign-in service connects the client to it before anything else. The client's session (its
// signed-in user, with tokens) is kept by the back end in the system keyring, never in web
// storage.
import { FirebaseError, initializeApp } from 'firebase/app';
import { connectAuthEmulator, initializeAuth, type Auth } from 'firebase/auth';
import { displayText } from '$lib/notices/text';
import { keptSession } from './keptSession';
import { authConfig, authEmulator } from './settings';

export const hostedAuth: Auth = initializeAuth(initializeApp(authConfig), { persistence: keptSession });
if (authEmulator !== '') connectAuthEmulator(hostedAuth, authEmulator, { disableWarnings: true });

/** An error of the hosted service: it carries a `code` such as "auth/wrong-password". */
export function isHostedError(error: unknown): error is FirebaseError {
  return error instanceof FirebaseError;
}

/** The JSON text of a value, for failures that are not the hosted service's. */
export function jsonText(value: unknown): string {
  try {
    const text = JSON.stringify(value);
    if (text !== undefined) return text;
  } catch {
    // A cycle or a BigInt: the plain text form below.
  }
  return displayText(value);
}
