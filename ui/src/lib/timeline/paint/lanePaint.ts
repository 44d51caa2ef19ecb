// What one lane shows, painted: for each block in view its label band with the name, the
// waveform on the block's colour at half opacity, and the volume envelope's line. Elements
// over the canvas take the pointer for the blocks wide enough to press, and show nothing of
// their own but a selected block's border: the canvas shows every block whatever its width,
// and an element made or dropped leaves the picture as it is.
import { colorOf } from '$lib/model/palette';
import { effectiveStop, loops, sampleEnd } from '$lib/model/sampleTime';
import type { TimelineSample } from '$lib/model/types';
import type { BlockBox } from '$lib/timeline/scene/blocks';
import { envelopeSegments, pointX, pointY } from './envelope';
import { NO_SPAN, type Span } from './frames';
import type { View } from '$lib/view/geometry';
import { fontReady, layInside, layPoint, namePicture, pointPicture, type Ink } from './moving';
import { PictureCache } from './pictureCache';
import { keptTileNear, tileFor, tileKept } from './tiles';
import { croppedRange, croppedValues, loopColumns, loopRange, paintLoop, strokeColor, tiling } from './waveform';

/** Heights inside a block, in rem: the label band, then the waveform box. */
export const LABEL_REM = 1.25;
export const WAVE_REM = 4.375;
/** The label's text: the small size, 0.25 rem from the block's left edge. */
const TEXT_REM = 0.75;
const TEXT_INSET_REM = 0.25;
const TEXT_COLOR = '#ffffff';
const ENVELOPE_COLOR = '#ffffff';
/** The radius of an envelope point, rem. */
const POINT_REM = 0.25;

export interface LaneBlock {
  sample: TimelineSample;
  box: BlockBox;
  /** A selected block has its border drawn by its element; its content sits 1 px inside. */
  selected: boolean;
}

export interface LanePicture {
  view: View;
  rem: number;
  /** The colour class of the lane's blocks. */
  color: string;
  blocks: readonly LaneBlock[];
  /** The signal's values when they have arrived. */
  valuesOf: (signalIndex: number) => readonly number[] | undefined;
  /** Device pixels per CSS pixel. */
  ratio: number;
  /**
   * The most blocks whose bands, lines or points are filled or stroked as one path, while the
   * view moves (inPaths); all of a layer's in one path when not given.
   */
  blocksPerPath?: number;
  /**
   * While the view moves: the names and the envelope points are laid as pictures made once
   * (moving.ts), repetitions that reach past a block on whole pixels are cut to it, not
   * clipped, and a block whose tile is not painted at its width lays one kept at another.
   */
  moving?: boolean;
}

/**
 * Adds each block's shapes (`add`) to a path and fills or strokes it (`draw`), a new path
 * after every `most` blocks. The web view fills a path of many shapes in a time that grows
 * faster than their count; where the shapes of two paths meet in one pixel, it is smoothed a
 * little differently from one path's.
 */
function inPaths(ctx: CanvasRenderingContext2D, blocks: readonly LaneBlock[], most: number, add: (b: LaneBlock) => void, draw: () => void): void {
  ctx.beginPath();
  let n = 0;
  for (const b of blocks) {
    add(b);
    if (++n >= most) {
      draw();
      ctx.beginPath();
      n = 0;
    }
  }
  if (n > 0 || blocks.length === 0) draw();
}

/** A block's waveform is walked value by value when one repetition is longer than the view. */
export const longRepetition = (s: TimelineSample, view: View): boolean =>
  (effectiveStop(s.duration, s.stopCrop) - s.startCrop) / s.speed > view.end - view.start;

let scratch: HTMLCanvasElement | undefined;

/** A canvas to compose a long repetition on before it is laid on the lane at half opacity. */
function scratchCanvas(width: number, height: number): CanvasRenderingContext2D | undefined {
  scratch ??= document.createElement('canvas');
  if (scratch.width < width) scratch.width = width;
  if (scratch.height < height) scratch.height = height;
  const ctx = scratch.getContext('2d') ?? undefined;
  ctx?.setTransform(1, 0, 0, 1, 0, 0);
  ctx?.clearRect(0, 0, width, height);
  return ctx;
}

const inks = new Map<string, Map<string, Ink | undefined>>();

/** The ink of `text` in `font` (the context's), measured once per font and text; undefined when the context cannot tell. */
function inkOf(ctx: CanvasRenderingContext2D, font: string, text: string): Ink | undefined {
  let byText = inks.get(font);
  if (!byText) inks.set(font, (byText = new Map()));
  if (byText.has(text)) return byText.get(text);
  const m = ctx.measureText(text);
  const ink = [m.actualBoundingBoxLeft, m.actualBoundingBoxRight, m.actualBoundingBoxAscent, m.actualBoundingBoxDescent].every(Number.isFinite)
    ? { left: m.actualBoundingBoxLeft, right: m.actualBoundingBoxRight, ascent: m.actualBoundingBoxAscent, descent: m.actualBoundingBoxDescent }
    : undefined;
  // A font still loading is measured in its fallback: its widths are not kept.
  if (fontReady(font, text)) byText.set(text, ink);
  return ink;
}

/** Forgets every measured ink (tests). */
export function forgetInks(): void {
  inks.clear();
}

interface Colors {
  background: string;
  stroke: string;
}

/** Whether a box lies on whole device pixels: what is drawn exactly into it needs no clip then. */
const onPixels = (ratio: number, ...values: number[]): boolean => values.every((v) => Number.isInteger(v * ratio));

/**
 * The tile last laid, with what it was asked for: the blocks of a lane mostly repeat one
 * signal at one width, which then need neither the key nor the cache's bookkeeping.
 */
interface LastTile {
  data?: readonly number[];
  signalIndex?: number;
  startCrop?: number;
  stopCrop?: number;
  width?: number;
  height?: number;
  separator?: boolean;
  tile?: HTMLCanvasElement;
}

/**
 * The tile of one repetition of `s` at `width` device pixels; while the view moves, one kept at
 * another width when none is kept at this one (laid scaled: painting tiles is the dearest part
 * of a step that brings blocks into view at a new width, 5 to 10 ms for 30 to 60 of them).
 */
function tileOf(last: LastTile, s: TimelineSample, data: readonly number[], colors: Colors, width: number, height: number, separator: boolean, moving: boolean) {
  if (
    last.tile && last.data === data && last.signalIndex === s.signalIndex && last.startCrop === s.startCrop && last.stopCrop === s.stopCrop &&
    last.width === width && last.height === height && last.separator === separator
  ) {
    return last.tile;
  }
  const request = {
    signal: `${s.signalIndex}|${s.startCrop}|${s.stopCrop}|${data.length}`,
    values: () => ({ data, ...croppedRange(data, s) }),
    width,
    height,
    color: colors.stroke,
    background: colors.background,
    separator,
  };
  // Not kept as the last tile: what is painted at rest (a stamp among it) asks again.
  const near = moving && !tileKept(request) ? keptTileNear(request) : undefined;
  if (near) return near;
  const tile = tileFor(request);
  Object.assign(last, { data, signalIndex: s.signalIndex, startCrop: s.startCrop, stopCrop: s.stopCrop, width, height, separator, tile });
  return tile;
}

/**
 * The waveform box of one block, at half opacity (the context's), kept inside the box: by a
 * clip where a repetition is laid across its edge or the box is not on whole pixels.
 */
function paintWave(ctx: CanvasRenderingContext2D, b: LaneBlock, pic: LanePicture, colors: Colors, memo: LastTile, x: number, y: number, height: number) {
  const { sample: s, box } = b;
  const { background, stroke } = colors;
  const width = box.width;
  const data = pic.valuesOf(s.signalIndex);
  const long = data !== undefined && longRepetition(s, pic.view);
  const t = data && !long ? tiling(s, pic.view) : undefined;
  // Only the repetitions that meet the block are laid.
  const first = t ? Math.max(0, Math.floor(t.shift / t.tileWidth)) : 0;
  const last = t ? Math.min(t.tiles, Math.ceil((t.shift + width) / t.tileWidth)) : 0;
  const exact = onPixels(pic.ratio, x, y, width, height);
  // While the view moves, repetitions on whole pixels that reach past the box are cut to it.
  const cut = pic.moving === true && t !== undefined && exact && onPixels(pic.ratio, t.shift, t.tileWidth);
  const inside = exact && (!t || cut || (first * t.tileWidth === t.shift && last * t.tileWidth - t.shift <= width));
  if (!inside) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, width, height);
    ctx.clip();
  }
  if (!data) {
    ctx.fillStyle = background;
    ctx.fillRect(x, y, width, height);
  } else if (long) {
    const r = pic.ratio;
    const w = Math.max(1, Math.round(width * r));
    const h = Math.max(1, Math.round(height * r));
    const scratchCtx = scratchCanvas(w, h);
    if (scratchCtx && scratch) {
      scratchCtx.scale(r, r);
      scratchCtx.fillStyle = background;
      scratchCtx.fillRect(0, 0, width, height);
      const values = croppedValues(data, s);
      const cols = loopColumns(values, loopRange(s, values.length, pic.view), width);
      if (cols.length > 0) paintLoop(scratchCtx, cols, width, height, stroke);
      ctx.drawImage(scratch, 0, 0, w, h, x, y, width, height);
    }
  } else if (t) {
    const r = pic.ratio;
    const own = Math.max(1, Math.round(t.tileWidth * r));
    const tile = tileOf(memo, s, data, colors, own, Math.max(1, Math.round(height * r)), t.separators, pic.moving === true);
    // A narrower tile standing in is widened column by column, as its columns were drawn, not blurred.
    const widened = tile !== undefined && tile.width < own;
    if (widened) ctx.imageSmoothingEnabled = false;
    if (tile && cut) {
      const scale = tile.width / t.tileWidth;
      for (let i = first; i < last; i++) {
        const at = x - t.shift + i * t.tileWidth;
        const [a, b] = [Math.max(at, x), Math.min(at + t.tileWidth, x + width)];
        if (b > a) ctx.drawImage(tile, (a - at) * scale, 0, (b - a) * scale, tile.height, a, y, b - a, height);
      }
    } else if (tile) for (let i = first; i < last; i++) ctx.drawImage(tile, x - t.shift + i * t.tileWidth, y, t.tileWidth, height);
    if (widened) ctx.imageSmoothingEnabled = true;
    const covered = last * t.tileWidth - t.shift;
    if (!tile || covered < width) {
      ctx.fillStyle = background;
      const from = tile ? Math.max(0, covered) : 0;
      ctx.fillRect(x + from, y, width - from, height);
    }
  }
  if (!inside) ctx.restore();
}

/**
 * Paints `blocks` in three layers (the label bands with their names, the waveforms, the
 * envelope lines in one stroke) onto a context scaled to CSS pixels; their points are
 * `paintPoints`'s.
 */
function paintBlocks(ctx: CanvasRenderingContext2D, blocks: readonly LaneBlock[], pic: LanePicture, memo: LastTile): void {
  const { rem } = pic;
  const label = LABEL_REM * rem;
  const wave = WAVE_REM * rem;
  const band = colorOf(pic.color);
  const font = `${TEXT_REM * rem}px DMSans`;
  ctx.font = font;
  ctx.textBaseline = 'middle';
  const colors = { background: band, stroke: strokeColor(pic.color) };
  // Every label band in one fill: the blocks of a lane never overlap, and each name lies inside
  // its own band, so the bands may all come before the names.
  const most = pic.blocksPerPath ?? Infinity;
  ctx.fillStyle = band;
  inPaths(ctx, blocks, most, (b) => {
    const inset = b.selected ? 1 : 0;
    ctx.rect(b.box.left + inset, inset, Math.max(1, b.box.width - 2 * inset), label);
  }, () => ctx.fill());
  for (const b of blocks) {
    const inset = b.selected ? 1 : 0;
    const x = b.box.left + inset;
    const width = Math.max(1, b.box.width - 2 * inset);
    if (width > TEXT_INSET_REM * rem * 2) {
      // A name whose ink lies a pixel inside its band is written without a clip.
      const ink = inkOf(ctx, font, b.sample.name);
      const [left, top] = [x + TEXT_INSET_REM * rem, inset + rem / 2];
      const picture = pic.moving && ink ? namePicture(b.sample.name, font, TEXT_COLOR, pic.ratio, ink) : undefined;
      if (picture) {
        layInside(ctx, picture, left, top, pic.ratio, x, inset, width, label);
        continue;
      }
      const clipped = !ink || left - ink.left < x + 1 || left + ink.right > x + width - 1 || top - ink.ascent < inset + 1 || top + ink.descent > inset + label - 1;
      if (clipped) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(x, inset, width, label);
        ctx.clip();
      }
      ctx.fillStyle = TEXT_COLOR;
      ctx.fillText(b.sample.name, left, top);
      if (clipped) ctx.restore();
    }
  }
  ctx.globalAlpha = 0.5;
  for (const b of blocks) {
    const inset = b.selected ? 1 : 0;
    paintWave(ctx, b, pic, colors, memo, b.box.left + inset, inset + label, wave);
  }
  ctx.globalAlpha = 1;
  // Every envelope line of the blocks in one stroke, over the waveforms.
  ctx.strokeStyle = ENVELOPE_COLOR;
  ctx.lineWidth = 1;
  inPaths(ctx, blocks, most, (b) => {
    const inset = b.selected ? 1 : 0;
    const x = b.box.left + inset;
    const y = inset + label;
    for (const seg of envelopeSegments(b.sample, pic.view, wave, b.box.width)) {
      ctx.moveTo(x + seg.x1, y + seg.y1);
      ctx.lineTo(x + seg.x2, y + seg.y2);
    }
  }, () => ctx.stroke());
}

/**
 * The envelope's points, on the blocks wide enough to show an envelope, over everything else
 * the lane paints: a point at a block's edge reaches into its neighbour.
 */
function paintPoints(ctx: CanvasRenderingContext2D, blocks: readonly LaneBlock[], pic: LanePicture): void {
  const label = LABEL_REM * pic.rem;
  const wave = WAVE_REM * pic.rem;
  ctx.fillStyle = ENVELOPE_COLOR;
  const radius = POINT_REM * pic.rem;
  const wide = blocks.filter((b) => b.box.width > pic.rem);
  const at = (b: LaneBlock, w: TimelineSample['waypoints'][number]): [number, number] => {
    const inset = b.selected ? 1 : 0;
    return [b.box.left + inset + pointX(b.sample, w.timestamp, pic.view), inset + label + pointY(w.volume, wave)];
  };
  const sprite = pic.moving ? pointPicture(radius, ENVELOPE_COLOR, pic.ratio) : undefined;
  if (sprite) {
    for (const b of wide) {
      for (const w of b.sample.waypoints) {
        const [x, y] = at(b, w);
        layPoint(ctx, sprite, x, y, pic.ratio);
      }
    }
    return;
  }
  inPaths(ctx, wide, pic.blocksPerPath ?? Infinity, (b) => {
    for (const w of b.sample.waypoints) {
      const [x, y] = at(b, w);
      ctx.moveTo(x + radius, y);
      ctx.arc(x, y, radius, 0, 2 * Math.PI);
    }
  }, () => ctx.fill());
}

/** Paints the lane's blocks onto a context already cleared and scaled to CSS pixels. */
export function paintLane(ctx: CanvasRenderingContext2D, pic: LanePicture): void {
  const { direct, stamped } = stampsOf(pic);
  const memo: LastTile = {};
  if (direct.length > 0) paintBlocks(ctx, direct, pic, memo);
  for (const { block, key } of stamped) {
    const stamp = stampFor(key, block, pic, memo);
    if (stamp) ctx.drawImage(stamp.canvas, block.box.left - stamp.pad, -stamp.pad, stamp.width, stamp.height);
    else paintBlocks(ctx, [block], pic, memo);
  }
  paintPoints(ctx, pic.blocks, pic);
}

// --- stamps: the picture of a block that looks as others do, painted once ---

/**
 * A block whose whole repetition lies in the view looks the same wherever it sits at one
 * scale: its picture, painted once on a canvas of its own, is laid for each block of the same
 * look. A lane of many like blocks is then one image per block.
 */
interface Stamp {
  canvas: HTMLCanvasElement;
  /** CSS pixels the picture reaches beyond the block on each side. */
  pad: number;
  width: number;
  height: number;
}

/** About 16 MiB of stamps at 4 bytes a pixel; the least recently used go beyond it. */
export const STAMP_PIXEL_BUDGET = 4 * 1024 * 1024;
const stamps = new PictureCache<Stamp>(STAMP_PIXEL_BUDGET, (stamp) => stamp.canvas.width * stamp.canvas.height);

/**
 * The rough looks (roughLook) of every stamp made: a block whose rough look is neither among
 * them nor shared with another block of its paint has no stamp and gets none.
 */
const stampedRoughly = new Set<string>();

/** Forgets every stamp (tests). */
export function forgetStamps(): void {
  stamps.clear();
  stampedRoughly.clear();
}

/** What of a sample its block's picture shows, wherever the block sits, as text (the name quoted). */
function sampleLook(s: TimelineSample): string {
  const points = s.waypoints.map((w) => `${w.timestamp}:${w.volume}`).join(' ');
  return `${s.signalIndex},${s.startCrop},${s.stopCrop},${s.speed},${s.repeatCount},${s.duration},${JSON.stringify(s.name)},${points}`;
}

/**
 * A few of the things a block's look (lookOf) holds, as short text, or undefined when it
 * cannot be stamped: a block the view's edges cut, one that loops, or one off whole device
 * pixels. Blocks of different rough looks never look alike: only those whose rough look
 * repeats, or was stamped before, need their whole look told.
 */
function roughLook(b: LaneBlock, pic: LanePicture): string | undefined {
  const s = b.sample;
  const { view } = pic;
  if (loops(s) || s.origin < view.start || sampleEnd(s) > view.end || !onPixels(pic.ratio, b.box.left, padOf(pic.rem))) return undefined;
  return `${b.box.width},${s.signalIndex},${(view.end - view.start) / view.width}`;
}

/** What the picture of a block that can be stamped (roughLook) depends on, as text. */
function lookOf(b: LaneBlock, pic: LanePicture): string {
  const s = b.sample;
  const { view } = pic;
  const data = pic.valuesOf(s.signalIndex);
  const scale = (view.end - view.start) / view.width;
  return `${b.box.width},${b.selected ? 1 : 0},${data ? data.length : -1},${sampleLook(s)}|${scale},${pic.rem},${pic.color},${pic.ratio}`;
}

/**
 * The blocks painted directly and those laid as stamps: a look already kept, or shared by
 * two blocks or more of this paint, is stamped.
 */
function stampsOf(pic: LanePicture): { direct: LaneBlock[]; stamped: { block: LaneBlock; key: string }[] } {
  const roughs = pic.blocks.map((b) => roughLook(b, pic));
  const roughCounts = new Map<string, number>();
  for (const rough of roughs) if (rough !== undefined) roughCounts.set(rough, (roughCounts.get(rough) ?? 0) + 1);
  const looks = pic.blocks.map((b, i) => {
    const rough = roughs[i];
    return rough !== undefined && ((roughCounts.get(rough) ?? 0) > 1 || stampedRoughly.has(rough)) ? lookOf(b, pic) : undefined;
  });
  const counts = new Map<string, number>();
  for (const look of looks) if (look !== undefined) counts.set(look, (counts.get(look) ?? 0) + 1);
  const direct: LaneBlock[] = [];
  const stamped: { block: LaneBlock; key: string }[] = [];
  pic.blocks.forEach((block, i) => {
    const key = looks[i];
    if (key !== undefined && (stamps.has(key) || (counts.get(key) ?? 0) > 1)) stamped.push({ block, key });
    else direct.push(block);
  });
  return { direct, stamped };
}

/**
 * How far a stamp reaches beyond its block, in whole CSS pixels (past the envelope line's
 * half pixel), chosen so that it lies on whole device pixels at the usual ratios.
 */
const padOf = (rem: number): number => Math.max(8, Math.ceil(POINT_REM * rem) + 1);

function stampFor(key: string, b: LaneBlock, pic: LanePicture, memo: LastTile): Stamp | undefined {
  const kept = stamps.get(key);
  if (kept) return kept;
  // A name written while its font still loads shows the fallback font: such a picture is not kept.
  const font = `${TEXT_REM * pic.rem}px DMSans`;
  if (!fontReady(font, b.sample.name)) return undefined;
  const pad = padOf(pic.rem);
  const width = b.box.width + 2 * pad;
  const height = (LABEL_REM + WAVE_REM) * pic.rem + 2 * pad;
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * pic.ratio));
  canvas.height = Math.max(1, Math.round(height * pic.ratio));
  const ctx = canvas.getContext('2d');
  if (!ctx) return undefined;
  // Drawn where the lane would draw it, moved so that the block's box starts `pad` in.
  ctx.setTransform(pic.ratio, 0, 0, pic.ratio, (pad - b.box.left) * pic.ratio, pad * pic.ratio);
  // Kept for the paints at rest too: painted as they paint it, whether the view moves or not.
  paintBlocks(ctx, [b], { ...pic, moving: false }, memo);
  // Laid at the size of its device pixels, so that none is scaled.
  const stamp = { canvas, pad, width: canvas.width / pic.ratio, height: canvas.height / pic.ratio };
  stamps.put(key, stamp);
  const rough = roughLook(b, pic);
  if (rough !== undefined) stampedRoughly.add(rough);
  return stamp;
}

/**
 * The stretch of the lane that `paintLane` may ink for `pic`, on whole device pixels and
 * inside the lane: each block's box, the envelope line and points it draws (which may reach
 * past the box), and the margin of its kept picture.
 */
export function laneInk(pic: Omit<LanePicture, 'valuesOf'>): Span {
  const { view, ratio } = pic;
  const reach = padOf(pic.rem) + 1;
  let [left, right] = [Infinity, -Infinity];
  for (const { sample: s, box } of pic.blocks) {
    // The line runs from the box's left edge through the points to its right edge; a point may lie past either.
    let [from, to] = [0, box.width];
    for (const w of s.waypoints) {
      const x = pointX(s, w.timestamp, view);
      if (x < from) from = x;
      if (x > to) to = x;
    }
    left = Math.min(left, box.left + from - reach);
    right = Math.max(right, box.left + to + reach);
  }
  left = Math.max(0, Math.floor(left * ratio) / ratio);
  right = Math.min(view.width, Math.ceil(right * ratio) / ratio);
  return right > left ? { left, right } : NO_SPAN;
}

/** What a lane's picture depends on, as text: the lane is painted again only when it changes. */
export function laneSignature(pic: Omit<LanePicture, 'valuesOf'>): string {
  const parts = [pic.view.start, pic.view.end, pic.view.width, pic.rem, pic.color, pic.ratio].join(',');
  const blocks = pic.blocks.map((b) => {
    const s = b.sample;
    return `${s.id},${b.box.left},${b.box.width},${b.selected ? 1 : 0},${s.origin},${sampleLook(s)}`;
  });
  return `${parts};${blocks.join(';')}`;
}
