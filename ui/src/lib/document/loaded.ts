// Reading a pattern record back into track rows and timeline samples.
import { isPaletteColor, paletteAfter, paletteAt } from '$lib/model/palette';
import type { ActuatorVolume, SampleInfos, TimelineSample, TrackRow } from '$lib/model/types';
import type { Pattern, Sample } from '$lib/model/record';
import { ROW_ID_MAX, ROW_ID_MIN } from '$lib/model/limits';
import { greatestId, newRow, nextRowId } from './rows';

/**
 * The row id of each track of the pattern: its gui entry's id, else its position. A file may
 * repeat an id; a repeated one gets a free id, so that rows and the samples filed under them
 * stay apart. Both the rows and the samples of a load take their ids from here, in one pass
 * over the tracks.
 */
export function loadedRowIds(pattern: Pattern): number[] {
  const entries = pattern.gui?.tracks;
  const wanted = pattern.tracks.map((_, f) => entries?.[f]?.id ?? f);
  const taken = new Set(wanted);
  const given = new Set<number>();
  let greatest = wanted.reduce((m, id) => Math.max(m, id), -Infinity);
  // The free ids in the order nextRowId takes them, 0 to 127 and then -128 to -1: a taken id
  // stays taken, so the search goes on from where it stopped.
  let next = 0;
  const nextFree = (): number | undefined => {
    for (; next <= ROW_ID_MAX - ROW_ID_MIN; next++) {
      const id = next <= ROW_ID_MAX ? next : next - (ROW_ID_MAX - ROW_ID_MIN + 1);
      if (!taken.has(id)) return id;
    }
    return undefined;
  };
  return wanted.map((id) => {
    if (!given.has(id)) {
      given.add(id);
      return id;
    }
    const preferred = greatest + 1;
    const free = preferred >= ROW_ID_MIN && preferred <= ROW_ID_MAX && !taken.has(preferred) ? preferred : nextFree();
    if (free === undefined) return id;
    taken.add(free);
    given.add(free);
    greatest = Math.max(greatest, free);
    return free;
  });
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

// A loaded sample goes straight into the document's frozen state: its records built frozen
// (the sample, its keys, envelope points and actuator volumes), it spares the immutable-update
// helper a walk over every key and volume of a large pattern to freeze them (the helper stops
// at a frozen record). The lists inside a loaded sample (its keys, its envelope points, each
// key's volumes) are left as they are made: freezing a list costs the web view many times what
// freezing a record does, a large pattern has thousands of them, and no edit changes
// a list of the document in place either (it puts a new one in its place).
const frozen = <T extends object>(value: T): T => Object.freeze(value);

// An actuator's volume in a key: a frozen record, and one and the same record wherever a
// loaded pattern has the same volume for the same actuator. Volumes are small integers, so a
// large pattern's hundred thousand of them are a few thousand records, made and frozen once.
// Edits never change a frozen record: they put a new one in its place.
// They are kept in a table by actuator and volume (at most 256 of each), filled from the
// start so that it stays a plain list in the web view, not a sparse one.
const sharedVolumes: (ActuatorVolume | undefined)[] = new Array<ActuatorVolume | undefined>(256 * 256).fill(undefined);

const small = (n: number): boolean => Number.isInteger(n) && n >= 0 && n <= 255 && !Object.is(n, -0);

function actuatorVolume(volume: number, index: number): ActuatorVolume {
  if (!small(volume) || !small(index)) return frozen({ volume, index });
  const at = index * 256 + volume;
  return (sharedVolumes[at] ??= frozen({ volume, index }));
}

function timelineSample(d: Sample, track: number, infos: SampleInfos, newId: () => string): TimelineSample {
  const info = infos.get(d.signalIndex) ?? { name: '', duration: 0 };
  return frozen({
    duration: info.duration,
    origin: d.timestamp,
    signalIndex: d.signalIndex,
    name: info.name,
    id: newId(),
    repeatCount: d.repeatCount,
    speed: d.speed,
    startCrop: d.startCrop,
    stopCrop: d.stopCrop,
    waypoints: d.volumeKeyframes.map((v) => frozen({ id: newId(), timestamp: v.timestamp, volume: v.volume })),
    keys: d.spatKeyframes.map((k) => frozen({ id: newId(), volumes: k.weights.map(actuatorVolume), timestamp: k.timestamp })),
    track,
  });
}

/** Every sample of the pattern, track by track, with new identifiers. */
export function samplesFromPattern(pattern: Pattern, infos: SampleInfos, newId: () => string): TimelineSample[] {
  const ids = loadedRowIds(pattern);
  return frozen(pattern.tracks.flatMap((track, f) => track.samples.map((d) => timelineSample(d, ids[f], infos, newId))));
}
