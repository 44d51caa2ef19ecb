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
 * bytes it gives. The bytes are turned into the alphabet's character codes in one pass, and
 * each identifier is made from its own 21 of them at once (a text built a character at a
 * time costs several times more). Every byte serves one identifier once.
 */
export function createIdMaker(
  fill: (bytes: Uint8Array<ArrayBuffer>) => Uint8Array<ArrayBuffer> = (bytes) => crypto.getRandomValues(bytes),
  perDraw: number = IDS_PER_DRAW,
): () => string {
  let codes: Uint8Array<ArrayBuffer> = new Uint8Array(0);
  let used = 0;
  return () => {
    if (used + ID_LENGTH > codes.length) {
      codes = fill(new Uint8Array(ID_LENGTH * Math.max(1, perDraw)));
      for (let i = 0; i < codes.length; i++) codes[i] = CODES[codes[i] & 63];
      used = 0;
    }
    used += ID_LENGTH;
    return String.fromCharCode.apply(null, codes.subarray(used - ID_LENGTH, used) as unknown as number[]);
  };
}

export const newId: () => string = createIdMaker();
