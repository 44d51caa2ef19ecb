// What the login pages show while the account flows run.
import { get, writable, type Writable } from 'svelte/store';

/** How long a form error stays. */
export const FORM_ERROR_MS = 3000;

/** True while a sign-in, account or reset request runs. */
export const authBusy = writable(false);

/** True once an account-creation or password-reset e-mail has been asked for. */
export const mailSent = writable(false);

/**
 * The error line of the login forms. Setting a text also clears it 3000 ms later; the timers
 * are never cancelled, so an older one may clear a newer text early.
 */
export const formError: Writable<string | null> = (() => {
  const store = writable<string | null>(null);
  const set = (value: string | null) => {
    store.set(value);
    if (value !== null) setTimeout(() => store.set(null), FORM_ERROR_MS);
  };
  return { subscribe: store.subscribe, set, update: (change) => set(change(get(store))) };
})();
