// The device commands of the back end's `sdk` plugin, with their failures as toasts. Each
// function remembers the connection state it found; a failure puts that state back.
import { get } from 'svelte/store';
import type { Toasts } from '$lib/notices/toasts';
import { applicationCommands } from '$lib/plugins/application';
import { NOT_CONNECTED, OTHER, sdkCommands, type Invoke } from '$lib/plugins/sdk';
import type { DeviceStores } from './stores';
import { ConnectionState, type DeviceInfo } from '$lib/model/devices';

export type { Invoke };

/** An automatic connection that finds no vest, or fails inside the SDK, says nothing. */
const SILENT_AUTO_CONNECT = new Set<unknown>([NOT_CONNECTED, OTHER]);

export function createDeviceFunctions(stores: DeviceStores, toasts: Toasts, invoke: Invoke) {
  const { devices, currentDevice, connectionState } = stores;
  const sdk = sdkCommands(invoke);
  const application = applicationCommands(invoke);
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
      const found = await sdk.scanDevices();
      connectionState.set(ConnectionState.Disconnected);
      devices.set(found ?? []);
    });
  }

  async function connectToDevice(device: DeviceInfo): Promise<void> {
    await attempt(ConnectionState.Connecting, async () => {
      const answer = await sdk.connectToDevice(device);
      connectionState.set(answer ? ConnectionState.Connected : ConnectionState.Disconnected);
      currentDevice.set(answer);
    });
  }

  /** Connects the first vest that answers; gives its record, without making it current. */
  async function autoConnect(): Promise<DeviceInfo | undefined> {
    const previous = get(connectionState);
    const result = await attempt(
      ConnectionState.Connecting,
      () => sdk.connectToDevice(null),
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
        await sdk.disconnectDevice();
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
      return await application.canUseUsb();
    } catch {
      return false;
    }
  }

  return { scanDevices, connectToDevice, autoConnect, disconnectDevice, disconnecting, canUseUsb };
}

export type DeviceFunctions = ReturnType<typeof createDeviceFunctions>;
