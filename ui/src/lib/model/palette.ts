// Track colours: seven utility classes, rotated once per run by a random draw.

export const basePalette: readonly string[] = [
  'bg-[#e92561]',
  'bg-[#fe6100]',
  'bg-[#ffb000]',
  'bg-[#08b4e1]',
  'bg-[#785ef0]',
  'bg-[#65fe6f]',
  'bg-[#dc1fc9]',
];

/** The base list rotated left by k places (0 and 7 both keep the base order). */
export function rotatePalette(k: number): string[] {
  const n = basePalette.length;
  const shift = ((k % n) + n) % n;
  return [...basePalette.slice(shift), ...basePalette.slice(0, shift)];
}

/** round(random × 7): 0 and 7 are half as likely as the others, and give the same order. */
export function drawRotation(random: () => number = Math.random): number {
  return Math.round(random() * 7);
}

/** The palette in force for this run. */
export const trackPalette: readonly string[] = rotatePalette(drawRotation());

/** Entry i mod 7, also for negative row ids, which a loaded file may hold. */
export function paletteAt(palette: readonly string[], i: number): string {
  const n = palette.length;
  return palette[((i % n) + n) % n];
}

/** The entry after `color`, wrapping; the first entry when `color` is not in the palette. */
export function paletteAfter(palette: readonly string[], color: string | undefined): string {
  const at = color === undefined ? -1 : palette.indexOf(color);
  return at < 0 ? palette[0] : paletteAt(palette, at + 1);
}

/** Whether a text has the palette's form bg-[#rrggbb]: only such a text from a file may become a class. */
export function isPaletteColor(text: unknown): text is string {
  return typeof text === 'string' && /^bg-\[#[0-9a-fA-F]{6}\]$/.test(text);
}

/** The plain colour of a class text: "bg-[#e92561]" gives "#e92561". */
export function colorOf(colorClass: string): string {
  return colorClass.slice(4, 11);
}
