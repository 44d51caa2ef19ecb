// The hosted sign-in client, made once when the script loads. It keeps its signed-in user in
// memory only: web storage is a plain file on disk, and its session holds tokens.
import { FirebaseError, initializeApp } from 'firebase/app';
import { inMemoryPersistence, initializeAuth, type Auth } from 'firebase/auth';
import { displayText } from '$lib/shell/text';
import { authConfig } from './settings';

export const hostedAuth: Auth = initializeAuth(initializeApp(authConfig), { persistence: inMemoryPersistence });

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
