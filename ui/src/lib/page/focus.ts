// Whether the keyboard goes to a text field: read from the focused element itself, so no
// press elsewhere and no field that forgets its blur can leave the shortcuts on or off.
import type { Readable } from 'svelte/store';

// Input types that take no typed text: keys pressed on them belong to the editor.
const NOT_TYPED = new Set(['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit']);

/** A field the user can type into now: enabled, not read-only, a text kind of input. */
export function isTextEntry(target: EventTarget | null | undefined): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !NOT_TYPED.has(target.type) && !target.readOnly && !target.disabled;
  if (target instanceof HTMLTextAreaElement) return !target.readOnly && !target.disabled;
  return target.isContentEditable === true;
}

/**
 * True while a text field has the keyboard focus. Every read looks at the focused element;
 * subscribers hear of each focus change.
 */
export const textFocus: Readable<boolean> = {
  subscribe(run) {
    if (typeof document === 'undefined') {
      run(false);
      return () => {};
    }
    let last: boolean | undefined;
    const tell = (value: boolean) => {
      if (value === last) return;
      last = value;
      run(value);
    };
    const onIn = (e: FocusEvent) => tell(isTextEntry(e.target));
    const onOut = (e: FocusEvent) => tell(isTextEntry(e.relatedTarget));
    tell(isTextEntry(document.activeElement));
    document.addEventListener('focusin', onIn);
    document.addEventListener('focusout', onOut);
    return () => {
      document.removeEventListener('focusin', onIn);
      document.removeEventListener('focusout', onOut);
    };
  },
};
