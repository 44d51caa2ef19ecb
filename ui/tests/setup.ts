import '@testing-library/jest-dom/vitest';
import '@testing-library/svelte/vitest';
import { beforeEach, vi } from 'vitest';
import './dom-fakes';

// The hosted sign-in client never reaches the network in tests.
vi.mock('firebase/auth', () => import('./account/firebase-auth-fake'));

// Every test starts with an empty toast list of its own: a toast an earlier test showed
// never expires in the middle of a later one. The program's `toasts` hands each call to
// the list of the running test.
const toastLists = vi.hoisted(() => ({ renew: () => {} }));
vi.mock('$lib/notices/toasts', async (importOriginal) => {
  const real = await importOriginal<typeof import('$lib/notices/toasts')>();
  let current = real.createToasts();
  toastLists.renew = () => {
    current = real.createToasts();
  };
  const toasts: typeof real.toasts = {
    subscribe: (run, invalidate) => current.subscribe(run, invalidate),
    warning: (message, timeout) => current.warning(message, timeout),
    success: (message, timeout) => current.success(message, timeout),
  };
  return { ...real, toasts };
});
beforeEach(() => toastLists.renew());
