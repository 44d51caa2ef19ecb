// Pictures a lane lays in place of writing and filling while the view moves (the notches of a
// roll of the wheel, a drag): a block's name written once on a canvas of its own, and one
// envelope point drawn once, laid at whole device pixels. This web view writes a text or fills
// a circle several times slower than it lays a picture at whole pixels (600 names on ten
// canvases in a bare web view: about 9 ms written, 3 ms laid). What they show differs from the
// rested paint by less than a pixel; once the view rests the lane is written and filled again.
import { PictureCache } from './pictureCache';

/** How far a text's ink reaches from where it is written (left and right of it, above and below its middle). */
export interface Ink {
  left: number;
  right: number;
  ascent: number;
  descent: number;
}

/** A picture and the CSS pixels from its top left corner to the point it is laid by. */
export interface Laid {
  canvas: HTMLCanvasElement;
  x: number;
  y: number;
}

/** About 4 MiB of names at 4 bytes a pixel; the least recently used go beyond it. */
export const NAME_PIXEL_BUDGET = 1024 * 1024;
const names = new PictureCache<Laid>(NAME_PIXEL_BUDGET, (p) => p.canvas.width * p.canvas.height);
const points = new Map<string, Laid>();

/** Forgets every picture (tests). */
export function forgetMovingPictures(): void {
  names.clear();
  points.clear();
}

function canvasOf(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] | [] {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  return ctx ? [canvas, ctx] : [];
}

/**
 * `text` written in `font` and `color` (middle baseline) on a canvas just large enough for its
 * ink and a device pixel around it, made once; laid by the point it was written at.
 */
export function namePicture(text: string, font: string, color: string, ratio: number, ink: Ink): Laid | undefined {
  const key = `${font}|${color}|${ratio}|${text}`;
  const kept = names.get(key);
  if (kept) return kept;
  // Written while its font still loads, it would show the fallback font: none is made then.
  if (!fontReady(font, text)) return undefined;
  const ax = Math.max(0, Math.ceil(ink.left * ratio)) + 1;
  const ay = Math.max(0, Math.ceil(ink.ascent * ratio)) + 1;
  const [canvas, ctx] = canvasOf(ax + Math.max(0, Math.ceil(ink.right * ratio)) + 1, ay + Math.max(0, Math.ceil(ink.descent * ratio)) + 1);
  if (!canvas || !ctx) return undefined;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.font = font;
  ctx.textBaseline = 'middle';
  ctx.fillStyle = color;
  ctx.fillText(text, ax / ratio, ay / ratio);
  const picture = { canvas, x: ax / ratio, y: ay / ratio };
  names.put(key, picture);
  return picture;
}

/** A filled circle of `radius` CSS pixels in `color`, made once; laid by its centre. */
export function pointPicture(radius: number, color: string, ratio: number): Laid | undefined {
  const key = `${radius}|${color}|${ratio}`;
  const kept = points.get(key);
  if (kept) return kept;
  // An even size puts the centre on a pixel corner, as a point laid at whole pixels has it.
  const half = Math.ceil(radius * ratio) + 1;
  const [canvas, ctx] = canvasOf(2 * half, 2 * half);
  if (!canvas || !ctx) return undefined;
  ctx.fillStyle = color;
  ctx.beginPath();
  ctx.arc(half, half, radius * ratio, 0, 2 * Math.PI);
  ctx.fill();
  const picture = { canvas, x: half / ratio, y: half / ratio };
  points.set(key, picture);
  return picture;
}

/**
 * Whether `text` is drawn in `font` itself, not in a fallback while the font still loads. The
 * web view is slow to tell (asked for each name of a paint, it was the moving paint's most
 * sampled call): it is asked only for what is measured or made.
 */
export const fontReady = (font: string, text: string): boolean =>
  typeof document === 'undefined' || !document.fonts || document.fonts.check(font, text);

const onGrid = (v: number, ratio: number) => Math.round(v * ratio) / ratio;

/** Lays `p` by its point at (x, y) moved to the nearest device pixel, whole. */
export function layPoint(ctx: CanvasRenderingContext2D, p: Laid, x: number, y: number, ratio: number): void {
  ctx.drawImage(p.canvas, onGrid(x, ratio) - p.x, onGrid(y, ratio) - p.y, p.canvas.width / ratio, p.canvas.height / ratio);
}

/**
 * Lays the part of `p` that falls inside the box (left, top, width, height), by its point at
 * (x, y) moved to the nearest device pixel: the cut of a clip, without one.
 */
export function layInside(ctx: CanvasRenderingContext2D, p: Laid, x: number, y: number, ratio: number, left: number, top: number, width: number, height: number): void {
  const [dx, dy] = [onGrid(x, ratio) - p.x, onGrid(y, ratio) - p.y];
  const a = Math.max(dx, left);
  const b = Math.min(dx + p.canvas.width / ratio, left + width);
  const c = Math.max(dy, top);
  const d = Math.min(dy + p.canvas.height / ratio, top + height);
  if (b <= a || d <= c) return;
  ctx.drawImage(p.canvas, (a - dx) * ratio, (c - dy) * ratio, (b - a) * ratio, (d - c) * ratio, a, c, b - a, d - c);
}
