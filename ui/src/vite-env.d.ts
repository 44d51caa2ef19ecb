/// <reference types="svelte" />
/// <reference types="vite/client" />

// Build settings, replaced at build time (see build-settings.ts).
interface ImportMetaEnv {
  readonly QS_ANALYTICS_TOKEN: string;
  readonly QS_AUTH_API_KEY: string;
  readonly QS_AUTH_DOMAIN: string;
  readonly QS_AUTH_PROJECT_ID: string;
  readonly QS_AUTH_STORAGE_BUCKET: string;
  readonly QS_AUTH_MESSAGING_SENDER_ID: string;
  readonly QS_AUTH_APP_ID: string;
  readonly QS_ACCOUNT_SERVICE: string;
  readonly QS_AUTH_EMULATOR: string;
}
