// The vest as the back end describes it, and the states of the connection.

export enum DeviceType {
  Unknown = 'Unknown',
  Vest = 'Vest',
}

export type OutputType = 'AutoDetect' | 'Bluetooth' | 'Usb' | 'Wifi';

/** Devices are told apart by `serialNumber` alone. */
export interface DeviceInfo {
  outputType: OutputType;
  serialNumber: number;
  deviceType: DeviceType | string;
  deviceVersion: string;
}

/**
 * The states the interface sets itself. The store also takes every "new_status" payload as
 * it comes ("Disconnecting", "Reconnecting" among them); only Connected and Disconnected are
 * ever compared.
 */
export enum ConnectionState {
  Connected = 'Connected',
  Connecting = 'Connecting',
  Disconnected = 'Disconnected',
  Disconnecting = 'Disconnecting',
  Scanning = 'Scanning',
}

export type ConnectionStateValue = ConnectionState | string;

/** Neither connected nor disconnected: a scan, connection or disconnection is under way. */
export function isBusy(state: ConnectionStateValue): boolean {
  return state !== ConnectionState.Connected && state !== ConnectionState.Disconnected;
}

/**
 * A key per listed device: its serial number, with a count added for a repeat (a vest can
 * answer a scan over both links), so that no two rows share a key.
 */
export function deviceKeys(devices: readonly DeviceInfo[]): string[] {
  const seen = new Map<number, number>();
  return devices.map((d) => {
    const n = seen.get(d.serialNumber) ?? 0;
    seen.set(d.serialNumber, n + 1);
    return n === 0 ? String(d.serialNumber) : `${d.serialNumber}#${n}`;
  });
}
