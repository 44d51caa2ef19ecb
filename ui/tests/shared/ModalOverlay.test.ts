import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { createRawSnippet, tick } from 'svelte';
import { get } from 'svelte/store';
import ModalOverlay from '../../src/components/shared/ModalOverlay.svelte';
import { overlayPanel } from '$lib/page/stores';

const devicePanel = createRawSnippet(() => ({ render: () => '<div data-testid="device-panel"><button>Scan</button></div>' }));

afterEach(() => {
  overlayPanel.set(null);
});

describe('ModalOverlay', () => {
  it('shows nothing while no panel is asked for', () => {
    render(ModalOverlay);
    expect(screen.queryByTestId('overlay-dim')).toBeNull();
    expect(screen.queryByTestId('overlay-box')).toBeNull();
  });

  it('dims the window below the title bar and shows the licence', async () => {
    render(ModalOverlay);
    overlayPanel.set('License');
    await tick();
    expect(screen.getByTestId('overlay-dim')).toHaveClass('fixed', 'top-10', 'w-full', 'h-[calc(100vh-2.5rem)]', 'bg-[#4b5563]/50');
    expect(screen.getByTestId('overlay-row')).toHaveClass('w-full', 'p-3', 'flex', 'justify-center');
    const viewer = screen.getByTestId('license-viewer');
    expect(viewer.tagName).toBe('OBJECT');
    expect(viewer).toHaveAttribute('data', '/LICENSE.pdf');
    expect(viewer).toHaveAttribute('type', 'application/pdf');
    expect(viewer).toHaveAttribute('title', 'License');
    expect(viewer).toHaveClass('w-[66vw]', 'h-[calc(100vh-15rem)]');
  });

  it('stays open for a press inside the licence viewer and closes for a press on the grey layer', async () => {
    render(ModalOverlay);
    overlayPanel.set('License');
    await tick();
    await fireEvent.mouseDown(screen.getByTestId('license-viewer'));
    expect(get(overlayPanel)).toBe('License');
    await fireEvent.mouseDown(screen.getByTestId('overlay-dim'));
    expect(get(overlayPanel)).toBeNull();
    expect(screen.queryByTestId('overlay-dim')).toBeNull();
  });

  it('shows the device panel its owner gives for "Connection", closing only for presses outside it', async () => {
    render(ModalOverlay, { connection: devicePanel });
    overlayPanel.set('Connection');
    await tick();
    expect(screen.queryByTestId('license-viewer')).toBeNull();
    await fireEvent.mouseDown(screen.getByText('Scan'));
    expect(get(overlayPanel)).toBe('Connection');
    await fireEvent.mouseDown(screen.getByTestId('overlay-row'));
    expect(get(overlayPanel)).toBeNull();
  });
});
