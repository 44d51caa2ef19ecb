import { describe, expect, it, vi } from 'vitest';
import { clientRecord, keptSession, renewedOnResume } from '$lib/account/keptSession';
import { installFakeBridge } from '../fake-bridge';
import { useAccountState } from './fixtures';

useAccountState();

const GET_SESSION = 'plugin:authentication|get_session';
const SET_SESSION = 'plugin:authentication|set_session';
const USER_KEY = 'firebase:authUser:AIza-key:[DEFAULT]';
const user = { uid: 'uid-1', email: 'ada@example.com', stsTokenManager: { refreshToken: 'r', accessToken: 'a', expirationTime: 1 } };

interface Persisting {
  _isAvailable(): Promise<boolean>;
  _set(key: string, value: unknown): Promise<void>;
  _get(key: string): Promise<unknown>;
  _remove(key: string): Promise<void>;
}
// The client makes its persistence from the class it is given.
const persistence = () => new (keptSession as unknown as new () => Persisting)();

describe('the hosted client session kept by the back end', () => {
  it('writes, reads and removes its records through the session commands', async () => {
    const kept = new Map<string, unknown>();
    const fake = installFakeBridge({
      [GET_SESSION]: ({ key }) => kept.get(key as string) ?? null,
      [SET_SESSION]: ({ key, value }) => {
        if (value === null) kept.delete(key as string);
        else kept.set(key as string, value);
        return true;
      },
    });
    const store = persistence();
    expect(await store._isAvailable()).toBe(true);
    await store._set(USER_KEY, user);
    expect(await store._get(USER_KEY)).toEqual(renewedOnResume(user));
    await store._remove(USER_KEY);
    expect(await store._get(USER_KEY)).toBeNull();
    expect(fake.calls).toEqual([
      { name: SET_SESSION, args: { key: USER_KEY, value: user } },
      { name: GET_SESSION, args: { key: USER_KEY } },
      { name: SET_SESSION, args: { key: USER_KEY, value: null } },
      { name: GET_SESSION, args: { key: USER_KEY } },
    ]);
  });

  it('reads as nothing, quietly, without a back end', async () => {
    const warn = vi.spyOn(console, 'warn');
    const error = vi.spyOn(console, 'error');
    const store = persistence();
    await store._set(USER_KEY, user);
    expect(await store._get(USER_KEY)).toBeNull();
    await store._remove(USER_KEY);
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });

  it.each([
    ['a text', 'eyJhbGciOi.token'],
    ['a number', 42],
    ['a list', [user]],
    ['a user without an id', { ...user, uid: undefined }],
    ['a user with an empty id', { ...user, uid: '' }],
    ['a user without tokens', { uid: 'uid-1' }],
    ['a user whose tokens are a text', { uid: 'uid-1', stsTokenManager: 'r' }],
  ])('takes %s in the keyring for no session', async (_, record) => {
    expect(clientRecord(USER_KEY, record)).toBeNull();
    installFakeBridge({ [GET_SESSION]: () => record });
    expect(await persistence()._get(USER_KEY)).toBeNull();
  });

  it('hands the kept user back with its ID token marked expired, so that the client renews it first', async () => {
    installFakeBridge({ [GET_SESSION]: () => user });
    const resumed = (await persistence()._get(USER_KEY)) as typeof user;
    expect(resumed).toEqual({ ...user, stsTokenManager: { refreshToken: 'r', accessToken: 'a', expirationTime: 0 } });
    // The kept record itself is left as it was.
    expect(user.stsTokenManager.expirationTime).toBe(1);
  });

  it('passes other records of the client through as they were written', () => {
    expect(clientRecord(USER_KEY, user)).toEqual(user);
    expect(clientRecord('firebase:other:key', { any: 1 })).toEqual({ any: 1 });
  });
});
