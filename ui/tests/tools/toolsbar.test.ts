import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import ToolsBar from '../../src/components/tools/ToolsBar.svelte';
import { setTransport } from '$lib/bridge';
import { connectionState, currentDevice, devices } from '$lib/devices/session';
import { ConnectionState } from '$lib/model/devices';
import { SelectionType } from '$lib/model/enums';
import type { TimelineSample } from '$lib/model/types';
import { brushSize, currentSelection, samples, selectedViews, volume } from '$lib/session';
import { contextMenu, overlayPanel, textFocus } from '$lib/page/stores';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, type FakeBridge } from '../fake-bridge';
import { key, row, sample } from '../model/fixtures';
import { toastLog } from '../toast-log';
import { device } from '../devices/fixtures';
import { seedDocument, tracker, undoHeard, watchCommands } from '../editor/session-doc';

// The words the user reads, as the interface must show them.
const DISCONNECTION_WARNING = 'Disconnection occured. Check if everything is correctly plug';

let bridge: FakeBridge;
let commands: ReturnType<typeof watchCommands>;

beforeEach(() => {
  bridge = installFakeBridge({ 'plugin:sdk|connect_to_device': () => { throw new Refusal('NotConnected'); } });
  devices.set([]);
  connectionState.set(ConnectionState.Disconnected);
  seedDocument();
  commands = watchCommands();
});
afterEach(() => {
  commands.stop();
  overlayPanel.set(null);
  (document.activeElement as HTMLElement | null)?.blur();
  setTransport(undefined);
});

const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};

/** A sample on row 0 with one key of the given volumes, the key selected. */
function selectKey(volume = 0): TimelineSample {
  const k = key(0, volume, 'key1');
  const s = sample({ id: 'smp1', keys: [k] });
  seedDocument({ samples: [s], rows: [row(0, { color: 'bg-[#785ef0]' }), row(1, { shallow: true })] });
  currentSelection.set({ type: SelectionType.Keyframe, selection: { ...k, sample: s.id } });
  return s;
}

const field = () => screen.getByTestId('intensity-field') as HTMLInputElement;
const [intensitySlider, brushSlider] = [0, 1].map((i) => () => screen.getAllByTestId('range-slider')[i] as HTMLInputElement);
const keyVolumes = () => get(samples)[0].keys[0].volumes;
const setActuators = () => keyVolumes().filter((v) => v.volume !== 0).map((v) => v.index);

describe('ToolsBar intensity', () => {
  it('keeps a typed value within 0..100 and commits it at the next mouse release, as one undo entry', async () => {
    selectKey();
    render(ToolsBar);
    await tick();
    await fireEvent.input(field(), { target: { value: '150' } });
    expect(field().value).toBe('100');
    await fireEvent.input(field(), { target: { value: '-5' } });
    expect(field().value).toBe('0');
    await fireEvent.input(field(), { target: { value: '42.6' } });
    expect(field().value).toBe('43');
    expect(commands.names()).toEqual([]);
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual(['volume/setVolume']);
    expect(get(volume)).toBe(43);
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toHaveLength(1);
    undoHeard();
    expect(get(volume)).toBe(100);
    await tick();
    expect(field().value).toBe('100');
  });

  it('dispatches nothing when the slider is released at the value the store holds', async () => {
    selectKey();
    render(ToolsBar);
    await fireEvent.input(intensitySlider(), { target: { value: '60' } });
    await fireEvent.input(intensitySlider(), { target: { value: '100' } });
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual([]);
    await fireEvent.input(intensitySlider(), { target: { value: '70' } });
    await fireEvent.mouseUp(document.body);
    expect(get(volume)).toBe(70);
  });

  it('without a key frame shows a disabled text field that still holds the intensity, and disabled sliders', async () => {
    seedDocument({ volume: 80 });
    render(ToolsBar);
    await tick();
    expect(field()).toBeDisabled();
    expect(field().type).toBe('text');
    expect(field().placeholder).toBe('-');
    expect(field().value).toBe('80');
    expect(intensitySlider()).toBeDisabled();
    expect(brushSlider()).toBeDisabled();
    expect(intensitySlider().style.getPropertyValue('--slider-fill')).toContain('#555555');
  });

  it('counts as text focus while the field has the focus, and takes the key track colour for its sliders', async () => {
    selectKey();
    render(ToolsBar);
    await tick();
    expect(field().type).toBe('number');
    field().focus();
    expect(get(textFocus)).toBe(true);
    field().blur();
    expect(get(textFocus)).toBe(false);
    expect(intensitySlider().style.getPropertyValue('--slider-fill')).toContain('#785ef0');
    // Disabled while it has the focus, the field gives the shortcuts back.
    field().focus();
    currentSelection.set(undefined);
    await tick();
    expect(get(textFocus)).toBe(false);
  });
});

describe('ToolsBar brush size and mouse press', () => {
  it('lays out its labels and controls in order, the brush size slider from 32 to 128 after its label', () => {
    render(ToolsBar);
    const bar = screen.getByTestId('tools-bar');
    const order = [...bar.children].map((c) => c.getAttribute('data-testid') ?? c.textContent?.trim() ?? '');
    expect(order.filter((o) => o === 'Intensity' || o === 'Brush Size')).toEqual(['Intensity', 'Brush Size']);
    expect(order.slice(order.indexOf('tool-fill'), order.indexOf('tool-random') + 1)).toEqual(['tool-fill', 'tool-clear', 'tool-random']);
    expect(order.indexOf('Brush Size')).toBeGreaterThan(order.indexOf('tool-random'));
    expect(order.indexOf('brush-size')).toBe(order.indexOf('Brush Size') + 1);
    expect(order.at(-1)).toBe('status-button');
    expect(bar.querySelector('[data-testid="brush-size"]')?.contains(brushSlider())).toBe(true);
    expect([brushSlider().min, brushSlider().max]).toEqual(['32', '128']);
  });

  it('stores only even brush sizes', async () => {
    selectKey();
    render(ToolsBar);
    await fireEvent.input(brushSlider(), { target: { value: '33' } });
    expect(get(brushSize)).toBe(34);
    await fireEvent.input(brushSlider(), { target: { value: '64' } });
    expect(get(brushSize)).toBe(64);
  });

  it('empties the context menu on a press anywhere on the bar', async () => {
    render(ToolsBar);
    contextMenu.set([{ items: [{ name: 'Copy' }] }]);
    await fireEvent.mouseDown(screen.getByTestId('tools-bar'));
    expect(get(contextMenu)).toEqual([]);
  });
});

describe('ToolsBar key tools', () => {
  it('fills every actuator with all four views selected, and only the back zone with Back alone', async () => {
    selectKey(0);
    render(ToolsBar);
    await fireEvent.click(screen.getByTestId('tool-fill'));
    expect(setActuators()).toHaveLength(20);
    expect(keyVolumes().every((v) => v.volume === 100)).toBe(true);
    tracker().undo();
    selectedViews.set(['Back']);
    await fireEvent.click(screen.getByTestId('tool-fill'));
    expect(setActuators()).toEqual([3, 5, 6, 7, 8, 9, 12, 13]);
  });

  it('dispatches nothing when the key already holds the result', async () => {
    selectKey(100);
    render(ToolsBar);
    await fireEvent.click(screen.getByTestId('tool-fill'));
    selectKey(0);
    await fireEvent.click(screen.getByTestId('tool-clear'));
    expect(commands.names()).toEqual([]);
  });

  it('clears the zones of the selected views and draws a random value per actuator', async () => {
    selectKey(100);
    selectedViews.set(['Front', 'Left']);
    render(ToolsBar);
    await fireEvent.click(screen.getByTestId('tool-clear'));
    expect(setActuators()).toEqual([8, 9, 12, 13]);
    const draws = [0.5, 0.014, 0.996];
    let n = 0;
    const random = vi.spyOn(Math, 'random').mockImplementation(() => draws[n++ % 3]);
    selectedViews.set(['Back']);
    await fireEvent.click(screen.getByTestId('tool-random'));
    random.mockRestore();
    expect([3, 5, 6].map((i) => keyVolumes()[i].volume)).toEqual([50, 1, 100]);
    expect(commands.names()).toEqual(['samples/updateKey', 'samples/updateKey']);
  });

  it('acts on the key as the samples hold it now, also on a locked track, and does nothing without a key', async () => {
    const s = selectKey(0);
    seedDocument({ samples: [{ ...s, keys: [{ ...s.keys[0], volumes: s.keys[0].volumes.map((v) => ({ ...v, volume: v.index === 3 ? 100 : 0 })) }] }], rows: [row(0, { lock: true })] });
    currentSelection.set({ type: SelectionType.Keyframe, selection: { ...s.keys[0], sample: s.id } });
    selectedViews.set(['Front']);
    render(ToolsBar);
    await fireEvent.click(screen.getByTestId('tool-fill'));
    expect(setActuators()).toEqual([0, 1, 2, 3, 4, 10, 11, 14, 15, 16, 17, 18, 19]);
    currentSelection.set(undefined);
    await fireEvent.click(screen.getByTestId('tool-clear'));
    expect(commands.names()).toEqual(['samples/updateKey']);
  });
});

describe('ToolsBar connection status', () => {
  it('listens to "new_status" from its mount, connects automatically and stops listening when it goes', async () => {
    bridge.handle('plugin:sdk|connect_to_device', () => device(77, { outputType: 'AutoDetect' }));
    const view = render(ToolsBar);
    await settle();
    expect(bridge.listenerCount('new_status')).toBe(1);
    expect(bridge.calls.find((c) => c.name === 'plugin:sdk|connect_to_device')?.args).toEqual({ device: null });
    expect(get(currentDevice)?.serialNumber).toBe(77);
    expect(screen.getByTestId('status-text')).toHaveTextContent('ORVANTIS - CONNECTED');
    view.unmount();
    expect(bridge.listenerCount('new_status')).toBe(0);
  });

  it('keeps a failed automatic connection silent and the state where it was', async () => {
    const log = toastLog(toasts);
    render(ToolsBar);
    await settle();
    expect(get(connectionState)).toBe(ConnectionState.Disconnected);
    expect(log.messages).toEqual([]);
    log.stop();
  });

  it('on losing the vest clears it, turns the status orange and warns once', async () => {
    bridge.handle('plugin:sdk|connect_to_device', () => device(77));
    const log = toastLog(toasts);
    render(ToolsBar);
    await settle();
    bridge.fire('new_status', 'Disconnected');
    bridge.fire('new_status', 'Disconnected');
    await tick();
    expect(get(currentDevice)).toBeUndefined();
    expect(screen.getByTestId('status-text')).toHaveTextContent('NO DEVICE CONNECTED');
    expect(screen.getByTestId('status-dot')).toHaveClass('bg-[#f97316]');
    expect(log.messages).toEqual([DISCONNECTION_WARNING]);
    log.stop();
  });

  it('opens the device panel in the overlay from the status button', async () => {
    bridge.handle('plugin:sdk|scan_devices', () => []);
    render(ToolsBar);
    await settle();
    await fireEvent.click(screen.getByTestId('status-button'));
    await settle();
    expect(screen.getByTestId('device-panel')).toBeInTheDocument();
    expect(bridge.calls.some((c) => c.name === 'plugin:sdk|scan_devices')).toBe(true);
  });
});
