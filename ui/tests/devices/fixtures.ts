import { DeviceType, type DeviceInfo } from '$lib/model/devices';

export function device(serialNumber: number, fields: Partial<DeviceInfo> = {}): DeviceInfo {
  return { outputType: 'Usb', serialNumber, deviceType: DeviceType.Vest, deviceVersion: '1.4.2', ...fields };
}
