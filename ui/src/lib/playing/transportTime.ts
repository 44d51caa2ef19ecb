// The transport's time field: what it accepts while typing and how its text becomes seconds.

/** Minutes, a colon, optional seconds with optional decimals. */
export const timeInputPattern = /^[0-9]+:[0-9]*(\.[0-9]*)?$/;

/** minutes × 60 + seconds (seconds that are not a number count as 0); undefined without minutes. */
export function parseTime(text: string): number | undefined {
  const at = text.indexOf(':');
  const before = at < 0 ? text : text.slice(0, at);
  const after = at < 0 ? '' : text.slice(at + 1);
  const minutes = before.trim() === '' ? NaN : Number(before);
  if (Number.isNaN(minutes)) return undefined;
  const seconds = Number(after);
  return minutes * 60 + (Number.isNaN(seconds) ? 0 : seconds);
}
