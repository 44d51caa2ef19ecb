// Resuming the session the hosted client kept from an earlier run.
import { get } from 'svelte/store';
import { hostedAuth } from './hosted';
import { currentUser, signedInUser } from './user';

/** Signs the kept user in again, once the hosted client has read its session; false if none. */
export async function resumeSession(): Promise<boolean> {
  await hostedAuth.authStateReady();
  const user = hostedAuth.currentUser;
  if (user === null || get(currentUser) !== null) return false;
  currentUser.set(signedInUser(user));
  return true;
}
