// Where the hosted client keeps its session between runs: the back end's session records,
// which it keeps in the system keyring; never web storage, a plain file on disk. Without a
// back end or a keyring nothing is kept and the session lasts for the run, quietly.
import type { Persistence } from 'firebase/auth';
import { getSession, setSession } from '$lib/plugins/authentication';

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

/** The hosted client's persistence (a class, as the client expects): back-end commands. */
class KeptSession {
  static type = 'LOCAL' as const;
  readonly type = 'LOCAL' as const;

  async _isAvailable(): Promise<boolean> {
    return true;
  }

  async _set(key: string, value: unknown): Promise<void> {
    await setSession(key, value).catch(() => false);
  }

  async _get(key: string): Promise<Fields | null> {
    return clientRecord(key, await getSession(key).catch(() => null));
  }

  async _remove(key: string): Promise<void> {
    await setSession(key, null).catch(() => false);
  }

  // The records change only through this program: there is nothing to listen to.
  _addListener(): void {}
  _removeListener(): void {}
}

export const keptSession = KeptSession as unknown as Persistence;
