/** Pixels: a press and release closer than this on both axes is a click; a longer move is a drag. */
export const dragThreshold = 5;
