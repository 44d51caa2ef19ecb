// What the grid canvas and the ruler canvas draw, as plain figures, and the painting of
// those figures onto a 2D context.
import type { View } from '$lib/view/geometry';

/** The part of a 2D context the timeline's canvases use. */
export type Painter = Pick<
  CanvasRenderingContext2D,
  | 'fillStyle' | 'strokeStyle' | 'lineWidth' | 'font'
  | 'fillRect' | 'clearRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'closePath' | 'fill' | 'stroke' | 'fillText' | 'measureText'
  | 'drawImage' | 'translate' | 'setTransform' | 'save' | 'restore' | 'rotate' | 'strokeRect'
>;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Row geometry of the grid canvas, in fixed pixels. */
export const ROW_PIXELS = 90;
export const ROW_GAP_PIXELS = 6;

const xOf = (t: number, v: View): number => Math.round(((t - v.start) * v.width) / (v.end - v.start));

/** The first whole unit at or after the view's start. */
export function firstUnit(start: number, unit: number): number {
  return Number.isInteger(start / unit) ? start : (Math.floor(start / unit) + 1) * unit;
}

export interface GridFigure {
  /** The darker second half of every unit. */
  shades: Box[];
  /** x of every vertical line. */
  lines: number[];
  /** The gaps between rows. */
  gaps: Box[];
}

export function gridFigure(view: View, unit: number, height: number, rowCount: number): GridFigure {
  const span = view.end - view.start;
  const n = Math.floor(span / unit) + 1;
  const first = firstUnit(view.start, unit);
  const d = unit / 8;
  const shades: Box[] = [];
  const lines: number[] = [];
  for (let i = 0; i <= n; i++) {
    for (let j = 0; j < 8; j++) {
      const t = (i - 1) * unit + j * d + first;
      const x = xOf(t, view) - 0.5;
      if (j >= 4) shades.push({ x, y: 0, width: (d * view.width) / span, height });
      lines.push(x);
    }
  }
  const gaps = Array.from({ length: rowCount }, (_, k) => ({
    x: 0,
    y: (k + 1) * ROW_PIXELS + k * ROW_GAP_PIXELS,
    width: view.width,
    height: ROW_GAP_PIXELS,
  }));
  return { shades, lines, gaps };
}

/**
 * What a grid canvas shows when `figure` is painted at this size: equal keys paint equal
 * pixels. The grid repeats every unit, so a zoom that keeps the view's start on a whole unit
 * (as the toolbar's buttons do from the start) gives the key it had.
 */
export function gridKey(figure: GridFigure, width: number, top: number, height: number, ratio: number): string {
  const boxes = (list: readonly Box[]) => list.map((b) => `${b.x},${b.y},${b.width},${b.height}`).join(' ');
  return [width, top, height, ratio, figure.lines.join(' '), boxes(figure.shades), boxes(figure.gaps)].join('|');
}

export function paintGrid(p: Painter, figure: GridFigure, width: number, height: number): void {
  p.fillStyle = '#252525';
  p.fillRect(0, 0, width, height);
  p.strokeStyle = '#2c2c2c';
  p.lineWidth = 1;
  p.fillStyle = '#1e1e1e';
  for (const s of figure.shades) p.fillRect(s.x, s.y, s.width, s.height);
  p.beginPath();
  for (const x of figure.lines) {
    p.moveTo(x, 0);
    p.lineTo(x, height);
  }
  p.stroke();
  for (const g of figure.gaps) p.fillRect(g.x, g.y, g.width, g.height);
}

export interface Tick {
  x: number;
  /** Where the line ends at the top; every line starts at the bottom. */
  top: number;
}

export interface Label {
  text: string;
  x: number;
  baseline: number;
}

export interface RulerFigure {
  ticks: Tick[];
  labels: Label[];
}

/** Unit lines with their times, and the seven divisions of the unit before each. */
export function rulerFigure(view: View, unit: number, height: number, textWidth: number, format: (t: number) => string): RulerFigure {
  const first = firstUnit(view.start, unit);
  const count = Math.floor((view.end - view.start) / unit + 1) + 1;
  const high = Math.round(0.4 * height);
  const low = Math.round(0.63 * height);
  const ticks: Tick[] = [];
  const labels: Label[] = [];
  for (let i = 0; i < count; i++) {
    const t = first + i * unit;
    const x = xOf(t, view);
    ticks.push({ x, top: high });
    const left = x - textWidth / 2;
    labels.push({ text: format(t), x: left > 0 ? Math.round(left) : 0, baseline: Math.round(0.29 * height) });
    for (let j = 1; j <= 7; j++) {
      ticks.push({ x: xOf(first + (i - 1) * unit + (j * unit) / 8, view), top: j === 4 ? high : low });
    }
  }
  return { ticks, labels };
}

export const RULER_FONT = '0.5em DMSans';

export function paintRuler(p: Painter, figure: RulerFigure, width: number, height: number): void {
  p.fillStyle = '#242424';
  p.fillRect(0, 0, width, height);
  p.strokeStyle = 'rgb(70, 70, 70)';
  p.lineWidth = 2;
  p.beginPath();
  for (const t of figure.ticks) {
    p.moveTo(t.x, height);
    p.lineTo(t.x, t.top);
  }
  p.stroke();
  p.fillStyle = '#d6d6d6';
  p.font = RULER_FONT;
  for (const l of figure.labels) p.fillText(l.text, l.x, l.baseline);
}

export interface Diamond {
  x: number;
  size: number;
  fill: string;
  outlined: boolean;
}

/**
 * Key diamonds: squares of their size centred on (x, y), turned by 45 degrees, the selected one
 * outlined. The diamonds of one colour in a row, none outlined, are filled as one path of
 * their corners (each half its diagonal from the centre, up, right, down and left), or of at
 * most `most` of them: the web view fills a path of many shapes in a time that grows faster
 * than their count (2,500 diamonds in one path take about six times as long as in paths of
 * 16), but where diamonds of two paths overlap, their edges are smoothed a little
 * differently from those of one path.
 */
export function paintDiamonds(p: Painter, diamonds: readonly Diamond[], y: number, most = Infinity): void {
  for (let i = 0; i < diamonds.length; ) {
    const first = diamonds[i];
    if (first.outlined) {
      paintOutlined(p, first, y);
      i += 1;
      continue;
    }
    p.fillStyle = first.fill;
    p.beginPath();
    for (let n = 0; n < most && i < diamonds.length && !diamonds[i].outlined && diamonds[i].fill === first.fill; n++, i++) {
      const { x, size } = diamonds[i];
      const half = (size * Math.SQRT2) / 2;
      p.moveTo(x, y - half);
      p.lineTo(x + half, y);
      p.lineTo(x, y + half);
      p.lineTo(x - half, y);
      p.closePath();
    }
    p.fill();
  }
}

/** The selected key's diamond, filled and outlined. */
function paintOutlined(p: Painter, d: Diamond, y: number): void {
  p.save();
  p.translate(d.x, y);
  p.rotate(Math.PI / 4);
  p.fillStyle = d.fill;
  p.fillRect(-d.size / 2, -d.size / 2, d.size, d.size);
  p.strokeStyle = '#d6d6d6';
  p.lineWidth = 1;
  p.strokeRect(-d.size / 2, -d.size / 2, d.size, d.size);
  p.restore();
}
