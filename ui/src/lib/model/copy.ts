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
 * A sample's copy for live edits: its own keys and envelope points, whose times and values a
 * drag changes in place; a key's actuator volumes are shared with the document, whose lists
 * and records no edit changes in place (a drag changes no volume; a volume edit puts a new
 * list in the document).
 */
export function workingSample<S extends TimelineSample>(sample: S): S {
  return {
    ...sample,
    keys: sample.keys.map((k) => ({ ...k })),
    waypoints: sample.waypoints.map(copyWaypoint),
  };
}
