// Following the vest's connection while the tools bar is shown: every "new_status" event
// sets the state, losing the vest is reported once (not the end of a disconnection the user
// asked for), and a vest is connected automatically.
import { get } from 'svelte/store';
import type { BridgeEvent } from '$lib/bridge';
import type { Toasts } from '$lib/notices/toasts';
import type { DeviceFunctions } from './functions';
import type { DeviceStores } from './stores';
import { ConnectionState } from '$lib/model/devices';

export const DISCONNECTION_WARNING = 'Disconnection occured. Check if everything is correctly plug';

export type Listen = <T>(event: string, handler: (record: BridgeEvent<T>) => void) => Promise<() => void>;

/** Starts following; the function it gives stops it, also before the listener is in place. */
export function followConnection(
  stores: DeviceStores,
  functions: Pick<DeviceFunctions, 'autoConnect' | 'disconnecting'>,
  toasts: Toasts,
  listen: Listen,
): () => void {
  let stopped = false;
  let unlisten: (() => void) | undefined;

  const onStatus = ({ payload }: BridgeEvent<string>) => {
    stores.connectionState.set(payload);
    if (payload === ConnectionState.Disconnected && get(stores.currentDevice)) {
      stores.currentDevice.set(undefined);
      if (!functions.disconnecting()) toasts.warning(DISCONNECTION_WARNING);
    }
  };

  void listen<string>('new_status', onStatus).then(async (stop) => {
    if (stopped) {
      stop();
      return;
    }
    unlisten = stop;
    const device = await functions.autoConnect();
    if (device) stores.currentDevice.set(device);
  });

  return () => {
    stopped = true;
    unlisten?.();
  };
}
