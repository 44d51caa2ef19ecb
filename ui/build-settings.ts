// Settings fixed when the interface is built. Each is read from the environment variable of
// the same name at build time and falls back to a placeholder that reaches no real service.
// The page reads them as `import.meta.env.<NAME>` (declared in src/vite-env.d.ts).

export const placeholders = {
  /** The analytics project's token: 32 lowercase hexadecimal characters. */
  QS_ANALYTICS_TOKEN: '00000000000000000000000000000000',
  /** The hosted sign-in project: web API key (39 characters). */
  QS_AUTH_API_KEY: 'AIza00000000000000000000000000000000000',
  QS_AUTH_DOMAIN: 'auth.quelvari-studio.invalid',
  QS_AUTH_PROJECT_ID: 'quelvari-studio',
  QS_AUTH_STORAGE_BUCKET: 'storage.quelvari-studio.invalid',
  /** The 12-digit project number. */
  QS_AUTH_MESSAGING_SENDER_ID: '000000000000',
  /** "1:", the project number, ":web:" and 22 hexadecimal digits. */
  QS_AUTH_APP_ID: '1:000000000000:web:0000000000000000000000',
  /** The maker's account service, where the account and password e-mails lead. */
  QS_ACCOUNT_SERVICE: 'https://account.quelvari-studio.invalid',
  /** The local sign-in service's origin (http://127.0.0.1:PORT); empty: the hosted one. */
  QS_AUTH_EMULATOR: '',
} as const;

export type SettingName = keyof typeof placeholders;

/** Vite `define` entries for every setting, from `env` or the placeholders. */
export function settingDefines(env: Record<string, string | undefined>): Record<string, string> {
  const defines: Record<string, string> = {};
  for (const [name, placeholder] of Object.entries(placeholders)) {
    const value = env[name];
    defines[`import.meta.env.${name}`] = JSON.stringify(value !== undefined && value !== '' ? value : placeholder);
  }
  return defines;
}
