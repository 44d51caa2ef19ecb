import './app.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { reportLaunch } from '$lib/analytics';

const target = document.getElementById('app');
if (!target) throw new Error('the page has no #app element');

try {
  reportLaunch();
} catch (error) {
  console.warn('analytics start failed', error);
}

export default mount(App, { target });
