// Colour conversions for drawing track colours.

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface Hsl {
  h: number;
  s: number;
  l: number;
}

/** "#rrggbb" to its three channels. */
export function hexToRgb(hex: string): Rgb {
  return {
    r: parseInt(hex.slice(1, 3), 16),
    g: parseInt(hex.slice(3, 5), 16),
    b: parseInt(hex.slice(5, 7), 16),
  };
}

function channels(hex: string): Rgb {
  if (hex.length === 4) {
    const [r, g, b] = [1, 2, 3].map((i) => parseInt(hex[i] + hex[i], 16));
    return { r, g, b };
  }
  if (hex.length === 7) return hexToRgb(hex);
  return { r: 0, g: 0, b: 0 };
}

const oneDecimal = (x: number): number => Math.round(x * 1000) / 10;

/** "#rgb" or "#rrggbb" to hue (integer degrees) and saturation and lightness (percent, one decimal). */
export function hexToHsl(hex: string): Hsl {
  const { r: R, g: G, b: B } = channels(hex);
  const [r, g, b] = [R / 255, G / 255, B / 255];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const delta = max - min;
  let h = 0;
  if (delta !== 0) {
    if (max === r) h = ((g - b) / delta) % 6;
    else if (max === g) h = (b - r) / delta + 2;
    else h = (r - g) / delta + 4;
  }
  h = Math.round(h * 60);
  if (h < 0) h += 360;
  const l = (max + min) / 2;
  const s = delta === 0 ? 0 : delta / (1 - Math.abs(2 * l - 1));
  return { h, s: oneDecimal(s), l: oneDecimal(l) };
}
