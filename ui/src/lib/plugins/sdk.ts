// The back end's `sdk` plugin: the vest's devices, playing and stopping, and the versions.
import { invoke as bridgeInvoke } from '$lib/bridge';
import type { DeviceInfo } from '$lib/model/devices';
import type { Pattern } from '$lib/model/record';

export type Invoke = <T>(name: string, args?: object) => Promise<T>;

export const SCAN = 'plugin:sdk|scan_devices';
export const CONNECT = 'plugin:sdk|connect_to_device';
export const DISCONNECT = 'plugin:sdk|disconnect_device';
export const PLAY = 'plugin:sdk|play';
export const STAGE = 'plugin:sdk|stage';
export const STOP = 'plugin:sdk|stop';
export const GET_ORV_VERSION = 'plugin:sdk|get_orv_version';

/** The refusals the page tells apart; any other comes as the SDK's text. */
export const INVALID_PARAM = 'InvalidParam';
export const NOT_CONNECTED = 'NotConnected';
export const INVALID_JSON = 'InvalidJson';
export const OTHER = 'Other';
/** A play naming a staged pattern the back end no longer keeps. */
export const NOT_STAGED = 'NotStaged';

/** The commands over the given invoke (the bridge's, or a test's). */
export function sdkCommands(invoke: Invoke = bridgeInvoke) {
  return {
    scanDevices: () => invoke<DeviceInfo[]>(SCAN),
    /** Connects that vest, or with null the first that answers; answers the vest connected. */
    connectToDevice: (device: DeviceInfo | null) => invoke<DeviceInfo | null>(CONNECT, { device }),
    disconnectDevice: () => invoke(DISCONNECT),
    /**
     * Plays the record from `start`. It travels as its JSON text, which the back end reads
     * without a value tree; `text` is that text when the caller has it already.
     */
    play: (pattern: Pattern, start: number, text?: string) => invoke(PLAY, { pattern: text ?? JSON.stringify(pattern), start }),
    /**
     * Hands the back end a record's JSON text ahead of its play: it is read, checked and
     * loaded, and kept under the token answered, which playStaged then names.
     */
    stage: (text: string) => invoke<number>(STAGE, { pattern: text }),
    /** Plays the staged pattern of `token` from `start`; fails with NOT_STAGED once it is gone. */
    playStaged: (token: number, start: number) => invoke(PLAY, { staged: token, start }),
    stop: () => invoke(STOP),
    /** The back end shows the versions in a message box of its own. */
    getOrvVersion: () => invoke(GET_ORV_VERSION),
  };
}

export const sdk = sdkCommands();
