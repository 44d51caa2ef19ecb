// The benchmark pages: the interface's own components on pages of their own, built into the
// benchmark build folder and run by the bare web view of bench/webview.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { settingDefines } from '../build-settings.ts';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: './',
  plugins: [tailwindcss(), svelte()],
  define: settingDefines({}),
  resolve: { alias: { $lib: fileURLToPath(new URL('../src/lib', import.meta.url)) } },
  build: { assetsInlineLimit: 0, emptyOutDir: true, rollupOptions: { input: { timeline: 'timeline.html' } } },
});
