// The scanned devices, the connected device and the connection state.
import { derived, writable, type Readable, type Writable } from 'svelte/store';
import { ConnectionState, isBusy, type ConnectionStateValue, type DeviceInfo } from '$lib/model/devices';

export interface CurrentDevice extends Readable<DeviceInfo | undefined> {
  /** A record that `devices` lacks (by serial number) is first appended to it. */
  set(device: DeviceInfo | undefined | null): void;
}

export interface DeviceStores {
  devices: Writable<DeviceInfo[]>;
  currentDevice: CurrentDevice;
  connectionState: Writable<ConnectionStateValue>;
  busy: Readable<boolean>;
}

export function createDeviceStores(): DeviceStores {
  let list: DeviceInfo[] = [];
  const devices = writable<DeviceInfo[]>(list);
  const current = writable<DeviceInfo | undefined>(undefined);
  devices.subscribe((value) => {
    list = value;
    // The connected device is always one of the list: an empty list leaves none.
    if (value.length === 0) current.set(undefined);
  });

  const currentDevice: CurrentDevice = {
    subscribe: current.subscribe,
    set(device) {
      if (!device) {
        current.set(undefined);
        return;
      }
      if (!list.some((d) => d.serialNumber === device.serialNumber)) devices.set([...list, device]);
      current.set(device);
    },
  };

  const connectionState = writable<ConnectionStateValue>(ConnectionState.Disconnected);
  return { devices, currentDevice, connectionState, busy: derived(connectionState, isBusy) };
}
