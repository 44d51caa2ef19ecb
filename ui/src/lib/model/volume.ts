// The decibel curve that turns the editor's 0..100 values into amplitudes for playing.

export const DB_FLOOR = -70;

export function volumeToDb(value: number, range: { min: number; max: number } = { min: 0, max: 100 }): number {
  return ((value - range.min) / (range.max - range.min)) * -DB_FLOOR + DB_FLOOR;
}

export function dbToAmplitude(db: number): number {
  return 10 ** (db / 20);
}

/**
 * An integer 0..100: values below 35 play as 0. Inputs are limited to 0..100 first, since a
 * loaded file may hold values up to 250, which the curve would turn into amplitudes that the
 * vest's byte cannot carry.
 */
export function volumeToAmplitude(value: number): number {
  const v = Math.min(100, Math.max(0, value));
  return Math.round(dbToAmplitude(volumeToDb(v)) * 100);
}
