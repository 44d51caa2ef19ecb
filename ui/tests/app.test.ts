import { render, screen } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import App from '../src/App.svelte';

describe('App', () => {
  it('lays out the header above the main area', () => {
    render(App);
    const root = screen.getByTestId('app-root');
    const [header, main] = Array.from(root.children);
    expect(header.tagName).toBe('HEADER');
    expect(main.tagName).toBe('MAIN');
    expect(main).toHaveClass('h-[calc(100vh-2.5rem)]', 'text-white', 'font-dmsans');
  });
});
