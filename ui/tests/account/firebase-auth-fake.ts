// A stand-in for the hosted sign-in client, installed for every test file (tests/setup.ts):
// nothing reaches the network. Each operation is a mock that fails until a test says
// otherwise; `resetFakeAuth` puts those defaults back.
import { FirebaseError } from 'firebase/app';
import { vi } from 'vitest';


/** The client's user kept from an earlier run, as `authStateReady` finds it. */
export const fakeAuth: { name: string; currentUser: ReturnType<typeof hostedResult>['user'] | null; authStateReady: () => Promise<void> } = {
  name: 'fake-auth',
  currentUser: null,
  authStateReady: async () => {},
};
export const initializeAuth = vi.fn(() => fakeAuth);
export const connectAuthEmulator = vi.fn();

export const GoogleAuthProvider = {
  credential: vi.fn((idToken: string | null, accessToken?: string | null) => ({
    providerId: 'google.com',
    idToken,
    accessToken,
  })),
};

const refuse = async (..._args: unknown[]): Promise<never> => {
  throw new FirebaseError('auth/operation-not-allowed', 'Firebase: Error (auth/operation-not-allowed).');
};

export const signInWithCredential = vi.fn(refuse);
export const signInWithEmailAndPassword = vi.fn(refuse);
export const createUserWithEmailAndPassword = vi.fn(refuse);
export const sendEmailVerification = vi.fn(refuse);
export const sendPasswordResetEmail = vi.fn(refuse);
export const signOut = vi.fn(async () => {});

/** Back to failing operations and a working sign-out, with the calls forgotten. */
export function resetFakeAuth(): void {
  for (const fn of [signInWithCredential, signInWithEmailAndPassword, createUserWithEmailAndPassword,
    sendEmailVerification, sendPasswordResetEmail]) {
    fn.mockReset();
    fn.mockImplementation(refuse);
  }
  signOut.mockReset();
  signOut.mockImplementation(async () => {});
  GoogleAuthProvider.credential.mockClear();
  fakeAuth.currentUser = null;
}

/** A signed-in result of the hosted service for `email`. */
export function hostedResult(email: string | null, uid = 'uid-1') {
  return { user: { uid, providerData: [{ email }] }, providerId: null, operationType: 'signIn' };
}

export function hostedError(code: string, message = `Firebase: Error (${code}).`): FirebaseError {
  return new FirebaseError(code, message);
}
