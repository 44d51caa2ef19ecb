// Log out: forget the user and any stored token, sign out of the hosted service and then of
// the back end (which drops its kept token), and go back to the login page in every case.
import { signOut } from 'firebase/auth';
import { push } from '$lib/router';
import { signOut as signOutOfBackEnd } from '$lib/plugins/authentication';
import { LOGIN_ROUTE } from './commands';
import { hostedAuth } from './hosted';
import { TOKEN_KEY } from './token';
import { currentUser } from './user';

/** A failure of the hosted sign-out skips the back end's; the caller sees the failure. */
export async function logOutOfAccount(storage: Storage = localStorage): Promise<void> {
  storage.removeItem(TOKEN_KEY);
  currentUser.set(null);
  try {
    await signOut(hostedAuth);
    await signOutOfBackEnd();
  } finally {
    push(LOGIN_ROUTE);
  }
}
