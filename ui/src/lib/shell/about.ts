// The About action: the back end shows the versions in a message box of its own.
import { invoke } from '$lib/bridge';
import { toasts } from './toasts';

export async function showAbout(): Promise<void> {
  try {
    await invoke('plugin:sdk|get_orv_version');
  } catch (error) {
    toasts.warning(error);
  }
}
