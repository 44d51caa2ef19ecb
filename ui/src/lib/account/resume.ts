// Resuming the session the hosted client kept from an earlier run.
import { get } from 'svelte/store';
import { sessionRefused } from '$lib/plugins/authentication';
import { hostedAuth } from './hosted';
import { takeKeptUserHandedOut } from './keptSession';
import { currentUser, signedInUser } from './user';

/** Signs the kept user in again, once the hosted client has read its session; false if none. */
export async function resumeSession(): Promise<boolean> {
  await hostedAuth.authStateReady();
  const user = hostedAuth.currentUser;
  // A kept user the client dropped was refused by the service (a service it cannot reach keeps
  // the user): the login page shows, and the program's log says why.
  if (takeKeptUserHandedOut() && user === null) await sessionRefused().catch(() => undefined);
  if (user === null || get(currentUser) !== null) return false;
  currentUser.set(signedInUser(user));
  return true;
}
