// Log out: forget the user and any stored token, sign out of the hosted service and then of
// the back end (which drops the sign-in kept in the keyring), and go back to the login page
// in every case.
import { signOut } from 'firebase/auth';
import { push } from '$lib/router';
import { signOut as signOutOfBackEnd } from '$lib/plugins/authentication';
import { LOGIN_ROUTE } from './commands';
import { hostedAuth } from './hosted';
import { TOKEN_KEY } from './token';
import { currentUser } from './user';

/**
 * The back end signs out whatever the hosted service answered: a sign-in left in the keyring
 * would sign the user in again, without a word, at the next start. The caller sees a failure
 * of either, the back end's first.
 */
export async function logOutOfAccount(storage: Storage = localStorage): Promise<void> {
  storage.removeItem(TOKEN_KEY);
  currentUser.set(null);
  try {
    await signOut(hostedAuth).finally(signOutOfBackEnd);
  } finally {
    push(LOGIN_ROUTE);
  }
}
