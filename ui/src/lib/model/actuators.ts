// The vest's 20 actuators: their places in the body views (percent of a view) and zones.
// Weight i of a key drives actuator i.

export interface Actuator {
  index: number;
  /** x from the left in the front and back views, y from the top, z the depth (side views). */
  position: { x: number; y: number; z: number };
}

const positions: [number, number, number][] = [
  [57, 85, 69],
  [57, 65, 69],
  [57, 45, 69],
  [43, 83, 35],
  [70, 58.56, 45.53],
  [43, 32, 32],
  [43, 51, 33],
  [43, 67, 36.5],
  [57, 67, 36.5],
  [57, 32, 32],
  [43, 65, 69],
  [30, 58.56, 45.53],
  [57, 83, 35],
  [57, 51, 33],
  [43, 45, 69],
  [43, 85, 69],
  [60, 30, 67],
  [40, 30, 67],
  [28, 48.4, 58],
  [72, 48.4, 58],
];

export const ACTUATOR_COUNT = 20;

export const actuators: readonly Actuator[] = positions.map(([x, y, z], index) => ({
  index,
  position: { x, y, z },
}));

// In the order in which a body view lays out its dots.
export const frontZone: readonly number[] = [0, 1, 2, 4, 10, 11, 14, 15, 16, 17, 18, 19];
export const backZone: readonly number[] = [3, 5, 6, 7, 8, 9, 12, 13];
export const rightZone: readonly number[] = [8, 9, 10, 11, 12, 13, 14, 15, 17, 18];
export const leftZone: readonly number[] = [0, 1, 2, 3, 4, 5, 6, 7, 16, 19];

/** Twenty entries {index i, volume}. */
export function uniformVolumes(volume: number): { index: number; volume: number }[] {
  return Array.from({ length: ACTUATOR_COUNT }, (_, index) => ({ index, volume }));
}
