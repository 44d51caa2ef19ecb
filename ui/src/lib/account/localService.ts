// A development build signs in against the local sign-in service (scripts/local-auth). Before
// its sign-in client sends anything there, the page asks the back end whether the service is
// up for this user: when nothing listens on its port, or a program of another user does, the
// client sends nothing (an e-mail address and a password would reach whoever listens) and the
// forms answer as when the service cannot be reached; the back end's log says why.
import { FirebaseError } from 'firebase/app';
import { localService } from '$lib/plugins/authentication';
import { authEmulator } from './settings';

/** True when the build signs in to the hosted service, or its local service is up. */
export async function signInServiceUp(): Promise<boolean> {
  if (authEmulator === '') return true;
  return (await localService().catch(() => false)) === true;
}

/** The hosted client's own failure when its service cannot be reached. */
export function unreachable(): FirebaseError {
  return new FirebaseError('auth/network-request-failed', 'Firebase: Error (auth/network-request-failed).');
}

/** Throws the client's unreachable failure when the local service is not up. */
export async function requireSignInService(): Promise<void> {
  if (!(await signInServiceUp())) throw unreachable();
}
