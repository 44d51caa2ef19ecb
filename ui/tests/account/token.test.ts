import { describe, expect, it } from 'vitest';
import { parseToken } from '$lib/account/token';
import { accountCreationAddress, authConfig, passwordResetAddress } from '$lib/account/settings';

describe('parseToken', () => {
  it('makes the expiry a date and leaves the token texts as texts, even ones that read as dates', () => {
    const token = parseToken('{"accessToken":"12","expire":"Tue, 09 May 2023 07:05:03 +0000","refreshToken":"2023-01-01","n":3}');
    expect(token).toEqual({ accessToken: '12', expire: new Date(Date.UTC(2023, 4, 9, 7, 5, 3)), refreshToken: '2023-01-01', n: 3 });
  });

  it('keeps an expiry that is no date as it was, and answers nothing for a text that is no record', () => {
    expect(parseToken('{"expire":"soon"}')).toEqual({ expire: 'soon' });
    expect(parseToken('[1]')).toBeNull();
    expect(parseToken('"text"')).toBeNull();
  });
});

describe('account settings', () => {
  it('come from the build, with placeholders that reach no real service', () => {
    expect(authConfig.apiKey).toHaveLength(39);
    expect(authConfig.messagingSenderId).toMatch(/^\d{12}$/);
    expect(authConfig.appId).toMatch(/^1:\d{12}:web:[0-9a-f]{22}$/);
    expect(authConfig.authDomain).toMatch(/\.invalid$/);
  });

  it('percent-encode the e-mail address of the creation page and ignore a path on the service', () => {
    expect(accountCreationAddress('a+b&c@x.y', 'https://acc.example/base/')).toBe('https://acc.example/studio/create_user/?email=a%2Bb%26c%40x.y');
    expect(passwordResetAddress('https://acc.example')).toBe('https://acc.example/studio/reset_password');
  });
});
