// The device commands of the back end's `sdk` plugin, with their failures as toasts. Each
// function remembers the connection state it found; a failure puts that state back.
import { get } from 'svelte/store';
import type { Toasts } from '$lib/shell/toasts';
import type { DeviceStores } from './stores';
import { ConnectionState, type DeviceInfo } from './types';

export type Invoke = <T>(name: string, args?: object) => Promise<T>;

export const SCAN = 'plugin:sdk|scan_devices';
export const CONNECT = 'plugin:sdk|connect_to_device';
export const DISCONNECT = 'plugin:sdk|disconnect_device';

/** An automatic connection that finds no vest, or fails inside the SDK, says nothing. */
const SILENT_AUTO_CONNECT = new Set<unknown>(['NotConnected', 'Other']);

export function createDeviceFunctions(stores: DeviceStores, toasts: Toasts, invoke: Invoke) {
  const { devices, currentDevice, connectionState } = stores;
  // Disconnections asked for and not yet answered: the vest's "Disconnected" is then expected.
  let leaving = 0;

  /** Runs work from `during`; on failure restores the state found at the start and reports. */
  async function attempt<T>(during: ConnectionState, work: () => Promise<T>, report: (e: unknown) => boolean = () => true) {
    const previous = get(connectionState);
    connectionState.set(during);
    try {
      return { ok: true as const, value: await work() };
    } catch (error) {
      connectionState.set(previous);
      if (report(error)) toasts.warning(error);
      return { ok: false as const };
    }
  }

  async function scanDevices(): Promise<void> {
    await attempt(ConnectionState.Scanning, async () => {
      const found = await invoke<DeviceInfo[]>(SCAN);
      connectionState.set(ConnectionState.Disconnected);
      devices.set(found ?? []);
    });
  }

  async function connectToDevice(device: DeviceInfo): Promise<void> {
    await attempt(ConnectionState.Connecting, async () => {
      const answer = await invoke<DeviceInfo | null>(CONNECT, { device });
      connectionState.set(answer ? ConnectionState.Connected : ConnectionState.Disconnected);
      currentDevice.set(answer);
    });
  }

  /** Connects the first vest that answers; gives its record, without making it current. */
  async function autoConnect(): Promise<DeviceInfo | undefined> {
    const previous = get(connectionState);
    const result = await attempt(
      ConnectionState.Connecting,
      () => invoke<DeviceInfo | null>(CONNECT, { device: null }),
      (e) => !SILENT_AUTO_CONNECT.has(e),
    );
    if (!result.ok) return undefined;
    // An empty answer would leave the panel busy for good: put the state back instead.
    connectionState.set(result.value ? ConnectionState.Connected : previous);
    return result.value ?? undefined;
  }

  async function disconnectDevice(): Promise<void> {
    leaving += 1;
    try {
      await attempt(ConnectionState.Disconnecting, async () => {
        await invoke(DISCONNECT);
        currentDevice.set(undefined);
        connectionState.set(ConnectionState.Disconnected);
      });
    } finally {
      leaving -= 1;
    }
  }

  /** True while a disconnection the user asked for runs. */
  const disconnecting = (): boolean => leaving > 0;

  async function canUseUsb(): Promise<boolean> {
    try {
      return await invoke<boolean>('can_use_usb');
    } catch {
      return false;
    }
  }

  return { scanDevices, connectToDevice, autoConnect, disconnectDevice, disconnecting, canUseUsb };
}

export type DeviceFunctions = ReturnType<typeof createDeviceFunctions>;
