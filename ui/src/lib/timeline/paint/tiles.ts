// Pictures of one repetition of a signal on its box's colour, made once per signal, crop, width, height and colour
// and shared by every block that shows them: a pan or a return to an earlier zoom level draws
// them again without walking the values. The cache forgets the least recently used pictures
// beyond a budget of pixels. While the view moves, a picture kept at another width may stand in
// for one not painted yet (keptTileNear), laid scaled.
import { PictureCache } from './pictureCache';
import { columns, paintTile } from './waveform';

export interface TileRequest {
  /** Identifies the values (signal and crop). */
  signal: string;
  /** Read only when the picture is not kept already: the values, of which those from `from` up to `to` are drawn. */
  values: () => { data: readonly number[]; from: number; to: number };
  width: number;
  height: number;
  color: string;
  /** The box's own colour under the signal. */
  background: string;
  separator: boolean;
}

/** About 64 MiB of pictures at 4 bytes a pixel. */
export const TILE_PIXEL_BUDGET = 16 * 1024 * 1024;

const tiles = new PictureCache<HTMLCanvasElement>(TILE_PIXEL_BUDGET, (tile) => tile.width * tile.height);

/** What a picture shows but its width. */
const lookOf = (r: Omit<TileRequest, 'values' | 'width'>) => `${r.signal}|${r.height}|${r.color}|${r.background}|${r.separator ? 1 : 0}`;
const keyOf = (r: Omit<TileRequest, 'values'>) => `${lookOf(r)}|${r.width}`;

/** The widths each look was painted at; the cache may have forgotten some of them since. */
const widths = new Map<string, Set<number>>();

/** Whether the picture for a request is kept. */
export const tileKept = (r: Omit<TileRequest, 'values'>): boolean => tiles.has(keyOf(r));

/**
 * The picture kept of the same values and look at the width nearest to the request's (the
 * wider of two as near), to be laid scaled in place of one painted now; undefined when none is kept.
 */
export function keptTileNear(r: Omit<TileRequest, 'values'>): HTMLCanvasElement | undefined {
  const look = lookOf(r);
  const kept = widths.get(look);
  if (!kept) return undefined;
  let best: number | undefined;
  for (const w of kept) {
    if (!tiles.has(`${look}|${w}`)) kept.delete(w);
    else if (best === undefined || Math.abs(w - r.width) < Math.abs(best - r.width) || (Math.abs(w - r.width) === Math.abs(best - r.width) && w > best)) best = w;
  }
  if (kept.size === 0) widths.delete(look);
  return best === undefined ? undefined : tiles.get(`${look}|${best}`);
}

/** The picture for a request, painted on first use; undefined when no 2D context is at hand. */
export function tileFor(r: TileRequest): HTMLCanvasElement | undefined {
  const key = keyOf(r);
  const kept = tiles.get(key);
  if (kept) return kept;
  const tile = document.createElement('canvas');
  tile.width = r.width;
  tile.height = r.height;
  const ctx = tile.getContext('2d');
  if (!ctx) return undefined;
  ctx.fillStyle = r.background;
  ctx.fillRect(0, 0, r.width, r.height);
  const { data, from, to } = r.values();
  paintTile(ctx, columns(data, r.width, from, to), r.width, r.height, r.color, r.separator);
  tiles.put(key, tile);
  const look = lookOf(r);
  if (!widths.has(look)) widths.set(look, new Set());
  widths.get(look)?.add(r.width);
  return tile;
}

/** Forgets every picture (tests). */
export function forgetTiles(): void {
  tiles.clear();
  widths.clear();
}
