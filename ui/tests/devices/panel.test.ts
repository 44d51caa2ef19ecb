import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import DevicePanel from '../../src/components/devices/DevicePanel.svelte';
import StatusButton from '../../src/components/devices/StatusButton.svelte';
import { setTransport } from '$lib/bridge';
import { connectionState, currentDevice, devices } from '$lib/devices/session';
import { ConnectionState, DeviceType } from '$lib/model/devices';
import { overlayPanel } from '$lib/page/stores';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, type FakeBridge } from '../fake-bridge';
import { deferred, toastLog } from '../toast-log';
import { device } from './fixtures';

const SCAN = 'plugin:sdk|scan_devices';
let bridge: FakeBridge;
let log: ReturnType<typeof toastLog>;

beforeEach(() => {
  bridge = installFakeBridge();
  devices.set([]);
  connectionState.set(ConnectionState.Disconnected);
  log = toastLog(toasts);
});
afterEach(() => {
  log.stop();
  overlayPanel.set(null);
  setTransport(undefined);
});

const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};
const scans = () => bridge.calls.filter((c) => c.name === SCAN).length;

describe('DevicePanel', () => {
  it('scans at once when opened without a vest: the spinner, then the list', async () => {
    const answer = deferred<unknown>();
    bridge.handle(SCAN, () => answer.promise);
    render(DevicePanel);
    await tick();
    expect(scans()).toBe(1);
    expect(screen.getByRole('status', { name: 'scanning devices' })).toBeInTheDocument();
    expect(screen.getByTestId('refresh-icon')).toHaveClass('animate-spin');
    answer.resolve([device(11), device(12, { outputType: 'Bluetooth' })]);
    await settle();
    expect(screen.queryByTestId('spinner')).toBeNull();
    expect(screen.getAllByTestId('device-serial').map((e) => e.textContent)).toEqual(['Serial number: 11', 'Serial number: 12']);
    expect(screen.getAllByTestId('device-dot').every((d) => d.classList.contains('bg-[#dc2626]'))).toBe(true);
  });

  it('says that no device is available after an empty scan', async () => {
    bridge.handle(SCAN, () => []);
    render(DevicePanel);
    await settle();
    const empty = screen.getByTestId('no-device');
    expect(empty).toHaveTextContent('No device available');
    expect(empty).toHaveAttribute('title', 'Are you sure the card is connected?');
  });

  it('does not scan while a vest is connected, and shows it in green though no scan ever ran', async () => {
    bridge.handle(SCAN, () => []);
    currentDevice.set(device(21));
    connectionState.set(ConnectionState.Connected);
    render(DevicePanel);
    await settle();
    expect(scans()).toBe(0);
    expect(screen.getByTestId('device-dot')).toHaveClass('bg-[#16a34a]');
  });

  it('does not scan on opening while busy, and refresh does nothing while busy', async () => {
    bridge.handle(SCAN, () => []);
    for (const state of ['Connecting', 'Disconnecting', 'Scanning']) {
      connectionState.set(state);
      const view = render(DevicePanel);
      await fireEvent.click(screen.getByTestId('device-refresh'));
      await settle();
      expect(scans(), state).toBe(0);
      view.unmount();
    }
  });

  it('refreshing while connected ends with "AlreadyConnected" and the state back at Connected', async () => {
    bridge.handle(SCAN, () => {
      throw new Refusal('AlreadyConnected');
    });
    currentDevice.set(device(21));
    connectionState.set(ConnectionState.Connected);
    render(DevicePanel);
    await fireEvent.click(screen.getByTestId('device-refresh'));
    await settle();
    expect(scans()).toBe(1);
    expect(log.messages).toEqual(['AlreadyConnected']);
    expect(get(connectionState)).toBe(ConnectionState.Connected);
  });

  it('connects a row that is not current and disconnects the current one', async () => {
    bridge.handle(SCAN, () => [device(31), device(32)]);
    bridge.handle('plugin:sdk|connect_to_device', (a) => a.device);
    bridge.handle('plugin:sdk|disconnect_device', () => null);
    render(DevicePanel);
    await settle();
    await fireEvent.click(screen.getAllByTestId('device-row')[1]);
    await settle();
    expect(get(currentDevice)?.serialNumber).toBe(32);
    expect(screen.getAllByTestId('device-dot').map((d) => d.classList.contains('bg-[#16a34a]'))).toEqual([false, true]);
    await fireEvent.click(screen.getAllByTestId('device-row')[1]);
    await settle();
    expect(bridge.calls.at(-1)?.name).toBe('plugin:sdk|disconnect_device');
    expect(get(currentDevice)).toBeUndefined();
    expect(get(connectionState)).toBe(ConnectionState.Disconnected);
  });

  it('shows a device that is not a vest with its serial number over two columns and no vest icon', async () => {
    bridge.handle(SCAN, () => [device(41), device(42, { deviceType: DeviceType.Unknown, deviceVersion: '0.9' })]);
    render(DevicePanel);
    await settle();
    const [vest, other] = screen.getAllByTestId('device-row');
    expect(vest.querySelector('[data-testid="device-serial"]')).not.toHaveClass('col-span-2');
    expect(vest.querySelector('[data-testid="vest-icon"]')).not.toBeNull();
    expect(other.querySelector('[data-testid="device-serial"]')).toHaveClass('col-span-2');
    expect(other.querySelector('[data-testid="vest-icon"]')).toBeNull();
    expect(other.querySelector('[data-testid="device-version"]')).toHaveTextContent('v:0.9');
    expect(other.querySelector('[data-testid="device-output"]')).toHaveTextContent('Usb');
  });

  it('lists a vest that answers over both links twice, without failing', async () => {
    bridge.handle(SCAN, () => [device(51, { outputType: 'Usb' }), device(51, { outputType: 'Bluetooth' }), device(52)]);
    render(DevicePanel);
    await settle();
    expect(screen.getAllByTestId('device-output').map((e) => e.textContent)).toEqual(['Usb', 'Bluetooth', 'Usb']);
  });

  it('closes with its close button', async () => {
    bridge.handle(SCAN, () => []);
    overlayPanel.set('Connection');
    render(DevicePanel);
    await fireEvent.click(screen.getByTestId('device-panel-close'));
    expect(get(overlayPanel)).toBeNull();
  });
});

describe('StatusButton', () => {
  it('shows the connection in upper case with its dot, and opens the device panel', async () => {
    render(StatusButton);
    expect(screen.getByTestId('status-text')).toHaveTextContent('NO DEVICE CONNECTED');
    expect(screen.getByTestId('status-dot')).toHaveClass('bg-[#f97316]');
    connectionState.set(ConnectionState.Connected);
    await tick();
    expect(screen.getByTestId('status-text')).toHaveTextContent('ORVANTIS - CONNECTED');
    expect(screen.getByTestId('status-dot')).toHaveClass('bg-[#22c55e]');
    await fireEvent.click(screen.getByTestId('status-button'));
    expect(get(overlayPanel)).toBe('Connection');
  });
});
