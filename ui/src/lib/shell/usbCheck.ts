// The start-up check of USB access: the back end answers whether it could set up the device
// rules; a failed question counts as "no".
import { application } from '$lib/plugins/application';
import { toasts as programToasts, type Toasts } from '$lib/notices/toasts';

export const USB_WARNING = 'Error writing udev rules. You will not be able to use USB';

export async function checkUsb(toasts: Pick<Toasts, 'warning'> = programToasts): Promise<void> {
  let usable = false;
  try {
    usable = (await application.canUseUsb()) === true;
  } catch {
    usable = false;
  }
  if (!usable) toasts.warning(USB_WARNING);
}
