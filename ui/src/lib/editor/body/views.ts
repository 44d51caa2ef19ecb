// The four body views: which dots each lays out and where, which views are selected, and
// the white frame that joins selected neighbours.
import { actuators, backZone, frontZone, leftZone, rightZone } from '$lib/model/actuators';
import type { BodyView } from '$lib/editing/state';

export const VIEW_ORDER: readonly BodyView[] = ['Left', 'Front', 'Right', 'Back'];
/** What deselecting the last selected view selects again. */
export const ALL_VIEWS: readonly BodyView[] = ['Back', 'Front', 'Left', 'Right'];

export interface DotPlace {
  index: number;
  /** Percent of the drawing square from its left. */
  left: number;
  /** Percent of the drawing square from its top. */
  top: number;
}

export const viewZones: Record<BodyView, readonly number[]> = {
  Left: leftZone,
  Front: frontZone,
  Right: rightZone,
  Back: backZone,
};

/** Side views place dots by depth: the right one as it is, the left one mirrored. */
export function viewDots(view: BodyView): DotPlace[] {
  return viewZones[view].map((index) => {
    const { x, y, z } = actuators[index].position;
    const left = view === 'Left' ? 100 - z : view === 'Right' ? z : x;
    return { index, left, top: y };
  });
}

/** A click on a view's label: out of the list when in it (all four when that empties it), else appended. */
export function toggleView(views: readonly BodyView[], view: BodyView): BodyView[] {
  if (!views.includes(view)) return [...views, view];
  const left = views.filter((v) => v !== view);
  return left.length ? left : [...ALL_VIEWS];
}

export interface Frame {
  top: boolean;
  bottom: boolean;
  left: boolean;
  right: boolean;
}

/** The sides of a selected view's frame: open towards selected neighbours, in view order without wrap. */
export function frameSides(views: readonly BodyView[], view: BodyView): Frame | undefined {
  if (!views.includes(view)) return undefined;
  const at = VIEW_ORDER.indexOf(view);
  const selected = (i: number) => i >= 0 && i < VIEW_ORDER.length && views.includes(VIEW_ORDER[i]);
  return { top: true, bottom: true, left: !selected(at - 1), right: !selected(at + 1) };
}

/** The actuators the tools bar acts on: the zones of the selected views, each once. */
export function selectedViewZones(views: readonly BodyView[]): number[] {
  const all = views.flatMap((v) => viewZones[v] ?? []);
  return all.filter((index, i) => all.indexOf(index) === i);
}

/** Side of the drawing square: the box's height less the label when the box is at least as wide as high. */
export function squareSide(width: number, height: number, rem: number): number {
  return width >= height ? height - 1.375 * rem : width;
}

export interface Extent {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Half a dot's side in percent of the drawing square (its side is 6.5%), with a margin for its border. */
const DOT_REACH = 4;

/** The box, in percent of the drawing square, that holds every one of the dots. */
function dotsExtent(dots: readonly DotPlace[]): Extent {
  const lefts = dots.map((d) => d.left);
  const tops = dots.map((d) => d.top);
  const left = Math.max(0, Math.min(...lefts) - DOT_REACH);
  const top = Math.max(0, Math.min(...tops) - DOT_REACH);
  return { left, top, width: Math.min(100, Math.max(...lefts) + DOT_REACH) - left, height: Math.min(100, Math.max(...tops) + DOT_REACH) - top };
}

/**
 * The box that holds the dots of every view, the same in each: the areas the views repaint
 * when dots change then lie side by side at one height, four areas and no more.
 */
export const DOTS_BOX: Extent = dotsExtent(VIEW_ORDER.flatMap(viewDots));
