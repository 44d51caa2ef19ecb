// The About action: the back end shows the versions in a message box of its own.
import { sdk } from '$lib/plugins/sdk';
import { toasts } from '$lib/notices/toasts';

export async function showAbout(): Promise<void> {
  try {
    await sdk.getOrvVersion();
  } catch (error) {
    toasts.warning(error);
  }
}
