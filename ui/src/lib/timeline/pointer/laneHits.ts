// Which rows of the lanes are in sight, and which painted block lies under a point of the
// lanes: the lanes take presses for the blocks that have no element of their own.
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { blockBox, type BlockBox } from '$lib/timeline/scene/blocks';
import type { View } from '$lib/view/geometry';
import { ROW_PITCH_REM, ROW_REM, showsInView } from '$lib/timeline/scene/lanes';

/**
 * The indices of the shown rows that meet the body's sight (`top` = its scroll offset,
 * `height` = its height), one more on either side; every row while the height is unknown (0).
 */
export function visibleRows(top: number, height: number, rem: number): { first: number; last: number } {
  if (!(height > 0) || !(rem > 0)) return { first: 0, last: Infinity };
  const pitch = ROW_PITCH_REM * rem;
  return { first: Math.floor(top / pitch) - 1, last: Math.floor((top + height) / pitch) + 1 };
}

export interface BlockHit {
  sample: TimelineSample;
  row: TrackRow;
  box: BlockBox;
}

/** A press this close to a block, in px, still takes it: the narrowest blocks are 1 px wide. */
const SLACK = 2;

/**
 * The block under point p (px from the lanes' top left corner) among the samples shown on the
 * rows `rows` (in their order on screen): the one drawn last when blocks meet, else the nearest
 * within a couple of pixels.
 */
export function blockAt(
  p: { x: number; y: number },
  rows: readonly TrackRow[],
  samples: readonly TimelineSample[],
  view: View,
  rem: number,
): BlockHit | undefined {
  const pitch = ROW_PITCH_REM * rem;
  const index = Math.floor(p.y / pitch);
  const row = rows[index];
  if (!row || p.y - index * pitch > ROW_REM * rem) return undefined;
  let near: BlockHit | undefined;
  let nearest = Infinity;
  for (let i = samples.length - 1; i >= 0; i--) {
    const s = samples[i];
    if (s.track !== row.id || !showsInView(s, view.start, view.end)) continue;
    const box = blockBox(s, view);
    const right = box.left + Math.max(1, box.width);
    if (p.x >= box.left && p.x < right) return { sample: s, row, box };
    const distance = p.x < box.left ? box.left - p.x : p.x - right;
    if (distance <= SLACK && distance < nearest) [near, nearest] = [{ sample: s, row, box }, distance];
  }
  return near;
}
