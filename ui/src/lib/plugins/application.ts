// The application's own commands, outside any plugin: the launch pattern, the question
// before discarding changes, USB access and the support page.
import { invoke as bridgeInvoke } from '$lib/bridge';
import type { FileName, Pattern } from '$lib/model/record';
import type { Invoke } from './sdk';

export const GET_PATTERN = 'get_pattern';
export const ASK_CONTINUE = 'ask_continue';
export const CAN_USE_USB = 'can_use_usb';
export const REDIRECT_SUPPORT = 'redirect_support';

export function applicationCommands(invoke: Invoke = bridgeInvoke) {
  return {
    /** The pattern the program was started with and its file, or null. */
    getPattern: () => invoke<[Pattern, FileName] | null>(GET_PATTERN),
    /** Whether the user agrees to discard unsaved changes. */
    askContinue: () => invoke<boolean>(ASK_CONTINUE),
    /** Whether the back end could set up the device rules. */
    canUseUsb: () => invoke<boolean>(CAN_USE_USB),
    redirectSupport: () => invoke(REDIRECT_SUPPORT),
  };
}

export const application = applicationCommands();
