// The program's one set of device stores and functions.
import { invoke, listen } from '$lib/bridge';
import { toasts } from '$lib/notices/toasts';
import { createDeviceFunctions } from './functions';
import { followConnection as follow } from './status';
import { createDeviceStores } from './stores';

export const deviceStores = createDeviceStores();
export const { devices, currentDevice, connectionState, busy } = deviceStores;

export const deviceFunctions = createDeviceFunctions(deviceStores, toasts, invoke);
export const { scanDevices, connectToDevice, autoConnect, disconnectDevice, canUseUsb } = deviceFunctions;

/** The tools bar's mount: listen to "new_status", then connect a vest automatically. */
export const followConnection = (): (() => void) => follow(deviceStores, deviceFunctions, toasts, listen);
