// Reading a pattern record back into track rows and timeline samples.
import { isPaletteColor, paletteAfter, paletteAt } from '$lib/model/palette';
import type { SampleInfos, TimelineSample, TrackRow } from '$lib/model/types';
import type { Pattern, Sample } from '$lib/model/record';
import { greatestId, newRow, nextRowId } from './rows';

/**
 * The row id of each track of the pattern: its gui entry's id, else its position. A file may
 * repeat an id; a repeated one gets a free id, so that rows and the samples filed under them
 * stay apart. Both the rows and the samples of a load take their ids from here.
 */
export function loadedRowIds(pattern: Pattern): number[] {
  const wanted = pattern.tracks.map((_, f) => pattern.gui?.tracks?.[f]?.id ?? f);
  const ids: number[] = [];
  for (const id of wanted) {
    if (!ids.includes(id)) ids.push(id);
    else ids.push(nextRowId([...wanted, ...ids], Math.max(...wanted, ...ids) + 1) ?? id);
  }
  return ids;
}

/** The rows of a loaded pattern followed by a new placeholder. */
export function rowsFromPattern(pattern: Pattern, palette: readonly string[]): TrackRow[] {
  const ids = loadedRowIds(pattern);
  const rows: TrackRow[] = pattern.tracks.map((track, f) => {
    const g = pattern.gui?.tracks?.[f];
    return {
      id: ids[f],
      name: track.name ?? '',
      volume: track.volume,
      muted: g?.muted ?? false,
      solo: g?.solo ?? false,
      shallow: false,
      lock: g?.lock ?? false,
      // A file's colour becomes a class attribute: anything but the palette's form is replaced.
      color: isPaletteColor(g?.color) ? g.color : paletteAt(palette, f),
    };
  });
  if (rows.length === 0) return [newRow(0, paletteAt(palette, 0), true)];
  const id = nextRowId(ids, greatestId(rows) + 1) ?? greatestId(rows) + 1;
  rows.push(newRow(id, paletteAfter(palette, rows[rows.length - 1].color), true));
  return rows;
}

function timelineSample(d: Sample, track: number, infos: SampleInfos, newId: () => string): TimelineSample {
  const info = infos.get(d.signalIndex) ?? { name: '', duration: 0 };
  return {
    duration: info.duration,
    origin: d.timestamp,
    signalIndex: d.signalIndex,
    name: info.name,
    id: newId(),
    repeatCount: d.repeatCount,
    speed: d.speed,
    startCrop: d.startCrop,
    stopCrop: d.stopCrop,
    waypoints: d.volumeKeyframes.map((v) => ({ id: newId(), timestamp: v.timestamp, volume: v.volume })),
    keys: d.spatKeyframes.map((k) => ({
      id: newId(),
      volumes: k.weights.map((volume, index) => ({ volume, index })),
      timestamp: k.timestamp,
    })),
    track,
  };
}

/** Every sample of the pattern, track by track, with new identifiers. */
export function samplesFromPattern(pattern: Pattern, infos: SampleInfos, newId: () => string): TimelineSample[] {
  const ids = loadedRowIds(pattern);
  return pattern.tracks.flatMap((track, f) => track.samples.map((d) => timelineSample(d, ids[f], infos, newId)));
}
