// One press of the brush over the body panel. It is a click until the pointer travels past the
// drag threshold or paints a dot; from then on it is a stroke, which paints first the dot the
// press began on (the pointer never entered that dot's circle: it was already inside) and is
// no click when it ends on that same dot.
import { dragThreshold } from '$lib/model/constants';

interface Point {
  x: number;
  y: number;
}

export class BrushPress {
  #from: Point;
  #startDot: (() => void) | undefined;
  #stroke = false;

  constructor(from: Point) {
    this.#from = from;
  }

  /** Whether the press has become a stroke. */
  get stroke(): boolean {
    return this.#stroke;
  }

  /** The press began inside a dot's circle: `paint` paints that dot once the press becomes a stroke. */
  beganOn(paint: () => void): void {
    if (this.#stroke) paint();
    else this.#startDot = paint;
  }

  /** A move of the pointer: past the drag threshold the press becomes a stroke. */
  moved(p: Point): void {
    if (Math.abs(p.x - this.#from.x) >= dragThreshold || Math.abs(p.y - this.#from.y) >= dragThreshold) this.begin();
  }

  /** The press becomes a stroke (once): the dot it began on is painted first. */
  begin(): void {
    if (this.#stroke) return;
    this.#stroke = true;
    const paint = this.#startDot;
    this.#startDot = undefined;
    paint?.();
  }
}

/** What the dots ask of the panel's press: a press began on a dot, and whether it became a stroke. */
export interface StrokeHooks {
  pressedOn(paint: () => void): void;
  made(): boolean;
}
