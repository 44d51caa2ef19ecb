// Who is signed in. The account module sets it on sign-in and clears it on
// sign-out; the routes and the help menu read it.
import { writable } from 'svelte/store';

export interface SignedInUser {
  uid: string;
  /** The e-mail address of the first sign-in provider entry, if any. */
  email: string | null;
}

export const currentUser = writable<SignedInUser | null>(null);

/** Signs the user out; the account module supplies the work. */
let signOut: () => Promise<void> = async () => currentUser.set(null);

export function setSignOut(work: () => Promise<void>): void {
  signOut = work;
}

export function logOut(): Promise<void> {
  return signOut();
}
