// The text shown for a value that reaches the user: error values of commands arrive as
// strings or as small objects ({"InvalidData": "..."}), and neither may show as
// "[object Object]".

/** A string as it is; an `Error` as its message; any other value as its JSON text. */
export function displayText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message || value.name;
  try {
    const json = JSON.stringify(value);
    if (json !== undefined) return json;
  } catch {
    // A cycle or a BigInt: fall back to the plain conversion below.
  }
  return String(value);
}
