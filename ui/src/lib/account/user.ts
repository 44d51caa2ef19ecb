// Who is signed in. The account module sets it on sign-in and clears it on sign-out; the
// routes and the help menu read it.
import { get, writable, type Writable } from 'svelte/store';
import { authBusy, formError, mailSent } from './stores';

export interface SignedInUser {
  uid: string;
  /** The e-mail address of the first sign-in provider entry, if any. */
  email: string | null;
}

/** What the hosted service tells of its signed-in user that the interface keeps. */
export interface HostedUser {
  uid: string;
  providerData: readonly { email: string | null }[];
}

export function signedInUser(user: HostedUser): SignedInUser {
  return { uid: user.uid, email: user.providerData[0]?.email ?? null };
}

/** Setting a user also ends whatever the login forms showed; setting nothing changes only this. */
export const currentUser: Writable<SignedInUser | null> = (() => {
  const store = writable<SignedInUser | null>(null);
  const set = (user: SignedInUser | null) => {
    store.set(user);
    if (user === null) return;
    formError.set(null);
    authBusy.set(false);
    mailSent.set(false);
  };
  return { subscribe: store.subscribe, set, update: (change) => set(change(get(store))) };
})();

/** Signs the user out; the account module supplies the work. */
let signOut: () => Promise<void> = async () => currentUser.set(null);

export function setSignOut(work: () => Promise<void>): void {
  signOut = work;
}

export function logOut(): Promise<void> {
  return signOut();
}
