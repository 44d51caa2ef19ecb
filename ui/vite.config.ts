/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { settingDefines } from './build-settings.ts';

const testing = process.env.VITEST !== undefined;

export default defineConfig({
  // The page is served from the program's own scheme: every asset address must be relative.
  base: './',
  plugins: [tailwindcss(), svelte()],
  // Build settings (analytics token, sign-in project, account service) from the environment;
  // tests always run on the placeholders.
  define: settingDefines(testing ? {} : process.env),
  resolve: {
    alias: { $lib: fileURLToPath(new URL('./src/lib', import.meta.url)) },
    // Svelte 5 resolves its server build in Node unless asked for the browser one.
    ...(testing ? { conditions: ['browser'] } : {}),
  },
  build: {
    // The page runs under `default-src 'self'`: no data: addresses for small assets.
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.ts'],
    setupFiles: ['tests/setup.ts'],
    // No test waits on the clock; a loaded machine may still take long to load a page's modules.
    testTimeout: 30000,
    hookTimeout: 30000,
    reporters: ['default', './tests/summary-reporter.ts'],
  },
});
