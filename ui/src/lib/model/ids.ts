// 21-character random identifiers for samples, keys, envelope points and toasts. Each
// character is one random byte's low 6 bits over this alphabet, in this order.
export const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-';
export const ID_LENGTH = 21;

/** Identifiers whose bytes one call to the random source draws at a time. */
export const IDS_PER_DRAW = 1024;

const CODES = Uint8Array.from(ID_ALPHABET, (c) => c.charCodeAt(0));

/**
 * An identifier maker that draws the random bytes of many identifiers at once: a large
 * pattern's load makes thousands, and each call to the random source costs more than the
 * bytes it gives. The bytes are turned into the alphabet's characters in one pass and read as
 * one text, and each identifier is its own 21 characters of it (a text built a character at
 * a time, or from its own bytes each, costs several times more). Every byte serves one
 * identifier once.
 */
export function createIdMaker(
  fill: (bytes: Uint8Array<ArrayBuffer>) => Uint8Array<ArrayBuffer> = (bytes) => crypto.getRandomValues(bytes),
  perDraw: number = IDS_PER_DRAW,
): () => string {
  const decoder = new TextDecoder();
  let text = '';
  let used = 0;
  return () => {
    if (used + ID_LENGTH > text.length) {
      const codes = fill(new Uint8Array(ID_LENGTH * Math.max(1, perDraw)));
      for (let i = 0; i < codes.length; i++) codes[i] = CODES[codes[i] & 63];
      text = decoder.decode(codes);
      used = 0;
    }
    used += ID_LENGTH;
    return text.slice(used - ID_LENGTH, used);
  };
}

export const newId: () => string = createIdMaker();
