// Deep copies of samples and keys. They read every nested record field by field, so a copy
// taken from a draft of the immutable-update helper holds no draft.
import type { SampleKey, TimelineSample, Waypoint } from './types';

export function copyKey<K extends SampleKey>(key: K): K {
  return { ...key, volumes: key.volumes.map((v) => ({ ...v })) };
}

export function copyWaypoint<W extends Waypoint>(point: W): W {
  return { ...point };
}

export function copySample<S extends TimelineSample>(sample: S): S {
  return {
    ...sample,
    keys: sample.keys.map(copyKey),
    waypoints: sample.waypoints.map(copyWaypoint),
  };
}

/**
 * A sample's copy for live edits: its own record and its own lists of keys and envelope
 * points, which hold the document's key and point records. A drag puts a changed record in
 * the copy's list (see `replaced`), never writes one in place: the document's records are
 * frozen, and a large pattern's copies would otherwise cost a record for each of its keys and
 * points, made again with every open.
 */
export function workingSample<S extends TimelineSample>(sample: S): S {
  return { ...sample, keys: sample.keys.slice(), waypoints: sample.waypoints.slice() };
}

/** Puts `change(item)` in the place of each item of the list that `change` gives a new one for. */
export function replaced<T>(list: T[], change: (item: T) => T | undefined): void {
  for (let i = 0; i < list.length; i++) list[i] = change(list[i]) ?? list[i];
}
