// Where the hosted client keeps its session between runs: the back end's session records,
// which it keeps in the system keyring; never web storage, a plain file on disk. Without a
// back end or a keyring nothing is kept and the session lasts for the run, quietly.
import type { Persistence } from 'firebase/auth';
import { getSession, setSession } from '$lib/plugins/authentication';
import { signInServiceUp } from './localService';

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * A kept record as the hosted client may read it, or null when it is not one the client wrote
 * (the keyring is shared): an object, and for the signed-in user one with its id and tokens.
 */
export function clientRecord(key: string, value: unknown): Fields | null {
  if (!isFields(value)) return null;
  if (!key.startsWith('firebase:authUser:')) return value;
  return typeof value.uid === 'string' && value.uid !== '' && isFields(value.stsTokenManager) ? value : null;
}

const USER_KEY_PREFIX = 'firebase:authUser:';

/**
 * The kept signed-in user as the client resumes it: with its ID token marked expired, so that the
 * client first renews it through the refresh token. The service decides whether the session still
 * holds; a kept ID token may have been issued before the service last revoked its tokens (the
 * local service does so whenever it imports its accounts again at a start).
 */
export function renewedOnResume(record: Fields): Fields {
  const tokens = record.stsTokenManager as Fields;
  return { ...record, stsTokenManager: { ...tokens, expirationTime: 0 } };
}

/** Whether this run handed the client a kept signed-in user (see takeKeptUserHandedOut). */
let handedOut = false;
/** Whether this run kept the user back because the local service was not up. */
let withheld = false;

/** Whether the client was given a signed-in user kept from an earlier run; true once only. */
export function takeKeptUserHandedOut(): boolean {
  const was = handedOut;
  handedOut = false;
  return was;
}

/** The hosted client's persistence (a class, as the client expects): back-end commands. */
class KeptSession {
  static type = 'LOCAL' as const;
  readonly type = 'LOCAL' as const;

  async _isAvailable(): Promise<boolean> {
    return true;
  }

  async _set(key: string, value: unknown): Promise<void> {
    if (key.startsWith(USER_KEY_PREFIX)) withheld = false;
    await setSession(key, value).catch(() => false);
  }

  async _get(key: string): Promise<Fields | null> {
    const record = clientRecord(key, await getSession(key).catch(() => null));
    if (record === null || !key.startsWith(USER_KEY_PREFIX)) return record;
    // Resuming the user calls the service: not while it is down (the session is kept for a run
    // that has it).
    if (!(await signInServiceUp())) {
      withheld = true;
      return null;
    }
    handedOut = true;
    return renewedOnResume(record);
  }

  async _remove(key: string): Promise<void> {
    // The client drops the user it was not given: the record stays for a run with the service.
    if (withheld && key.startsWith(USER_KEY_PREFIX)) return;
    await setSession(key, null).catch(() => false);
  }

  // The records change only through this program: there is nothing to listen to.
  _addListener(): void {}
  _removeListener(): void {}
}

export const keptSession = KeptSession as unknown as Persistence;
