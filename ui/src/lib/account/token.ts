// The Google sign-in token: read from web storage when an older version left one there,
// otherwise from the back end, which keeps it in the system keyring. Nothing here writes a
// token to web storage.
import { getToken, REFUSED_TOKEN, refreshToken as refreshTokenCommand, signOut } from '$lib/plugins/authentication';
import { toasts } from '$lib/notices/toasts';

export const TOKEN_KEY = 'QuelvariStudioToken';

/** A token as read: `expire` a date when it could be read as one. */
export interface Token {
  accessToken?: unknown;
  expire?: unknown;
  refreshToken?: unknown;
  [member: string]: unknown;
}

/** The members that hold token texts: never read as dates, whatever they look like. */
const TEXT_MEMBERS = new Set(['accessToken', 'refreshToken']);

function asDate(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? value : date;
}

/** The JSON text of a token with every member that reads as a date made a date. */
export function parseToken(text: string): Token | null {
  const value: unknown = JSON.parse(text);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const token: Token = {};
  for (const [key, member] of Object.entries(value)) token[key] = TEXT_MEMBERS.has(key) ? member : asDate(member);
  return token;
}

function parseAnswer(answer: unknown): Token | null {
  return answer === null || answer === undefined ? null : parseToken(JSON.stringify(answer));
}

/** The stored token, or the back end's; nothing when neither has one or it cannot be read. */
export async function readToken(storage: Storage = localStorage): Promise<Token | null> {
  const stored = storage.getItem(TOKEN_KEY);
  if (stored !== null) {
    try {
      return parseToken(stored);
    } catch (error) {
      console.warn('the stored sign-in token cannot be read', error);
      return null;
    }
  }
  // The command never fails in the program; without a back end (a plain page) there is no token.
  return parseAnswer(await getToken().catch(() => null));
}

/**
 * A new access token for a refresh token; nothing when the back end fails (shown as a warning).
 * A refused refresh token ("Response") is forgotten everywhere, so the next Google sign-in
 * opens the browser.
 */
export async function renewToken(refreshToken: string, storage: Storage = localStorage): Promise<Token | null> {
  try {
    return parseAnswer(await refreshTokenCommand(refreshToken));
  } catch (error) {
    toasts.warning(error);
    if (error === REFUSED_TOKEN) {
      storage.clear();
      await signOut().catch((e: unknown) => console.warn('sign_out failed', e));
    }
    return null;
  }
}

/** The access token of a token that is still valid at `now`. */
export function freshAccessToken(token: Token | null, now: number = Date.now()): string | null {
  if (!token || typeof token.accessToken !== 'string') return null;
  return token.expire instanceof Date && token.expire.getTime() > now ? token.accessToken : null;
}

/** The refresh token a token carries, if any. */
export function refreshTokenOf(token: Token | null): string | null {
  return token && typeof token.refreshToken === 'string' && token.refreshToken !== '' ? token.refreshToken : null;
}
