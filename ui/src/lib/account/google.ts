// Signing in with a Google account: silently with the kept token (refreshed when it has
// expired), or through the back end's browser sign-in. Every way ends by signing in to the
// hosted service with the Google access token.
import { GoogleAuthProvider, signInWithCredential } from 'firebase/auth';
import { listen } from '$lib/bridge';
import { closeServer as closeServerCommand, googleAuth } from '$lib/plugins/authentication';
import { push } from '$lib/router';
import { toasts } from '$lib/notices/toasts';
import { HOME_ROUTE, LOGIN_FAILURE } from './commands';
import { hostedAuth, jsonText } from './hosted';
import { requireSignInService } from './localService';
import { authBusy } from './stores';
import { freshAccessToken, parseToken, readToken, refreshTokenOf, renewToken, type Token } from './token';
import { currentUser, signedInUser } from './user';

export const LOGIN_FAILED = 'Login Failed, Please try again';

function closeServer(): Promise<void> {
  return closeServerCommand().then(
    () => undefined,
    (error: unknown) => console.warn('close_server failed', error),
  );
}

/**
 * The browser sign-in. While it runs, a closed sign-in window ("loginFailure") is reported and
 * the redirect server stopped, which ends `google_auth` with a failure.
 */
export async function browserLogin(): Promise<Token | null> {
  const stop = await listen(LOGIN_FAILURE, () => {
    toasts.warning(LOGIN_FAILED);
    authBusy.set(false);
    void closeServer();
  });
  try {
    const answer = await googleAuth();
    stop();
    return parseToken(JSON.stringify(answer));
  } catch (error) {
    stop();
    toasts.warning(jsonText(error));
    return null;
  }
}

/** Signs in to the hosted service with a Google access token alone. */
export async function signInWithAccessToken(accessToken: string): Promise<void> {
  try {
    await requireSignInService();
    const credential = GoogleAuthProvider.credential(null, accessToken);
    const result = await signInWithCredential(hostedAuth, credential);
    currentUser.set(signedInUser(result.user));
  } catch (error) {
    toasts.warning(error);
  }
}

async function accessTokenFor(token: Token | null, allowBrowser: boolean): Promise<string | null> {
  const fresh = freshAccessToken(token);
  if (fresh !== null) return fresh;
  const refresh = refreshTokenOf(token);
  if (refresh !== null) return accessOf(await renewToken(refresh));
  return allowBrowser ? accessOf(await browserLogin()) : null;
}

function accessOf(token: Token | null): string | null {
  return token && typeof token.accessToken === 'string' ? token.accessToken : null;
}

/**
 * Signs in with the kept token, a refreshed one, or (when allowed and no token can be
 * refreshed) the browser sign-in, then goes to the editor. The editor's route stays closed
 * when the hosted sign-in failed.
 */
export async function autoSignIn(allowBrowser = true): Promise<void> {
  authBusy.set(true);
  try {
    const accessToken = await accessTokenFor(await readToken(), allowBrowser);
    if (accessToken === null) return;
    await signInWithAccessToken(accessToken);
    await closeServer();
    push(HOME_ROUTE);
  } finally {
    authBusy.set(false);
  }
}
