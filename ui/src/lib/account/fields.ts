// What the login forms' fields report about their input.

/**
 * A form field's validity as the browser reports it for typed text: the length rule counts
 * on every input (the browser's own flag for it only follows user edits, not scripted ones).
 */
export function fieldValid(input: HTMLInputElement): boolean {
  if (!input.validity.valid) return false;
  return !(input.minLength > 0 && input.value !== '' && input.value.length < input.minLength);
}
