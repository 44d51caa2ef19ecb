// Pictures of one repetition of a signal on its box's colour, made once per signal, crop, width, height and colour
// and shared by every block that shows them: a pan or a return to an earlier zoom level draws
// them again without walking the values. The cache forgets the least recently used pictures
// beyond a budget of pixels.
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

const keyOf = (r: TileRequest) => `${r.signal}|${r.width}|${r.height}|${r.color}|${r.background}|${r.separator ? 1 : 0}`;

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
  return tile;
}

/** Forgets every picture (tests). */
export function forgetTiles(): void {
  tiles.clear();
}
