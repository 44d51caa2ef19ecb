// The pattern record as it crosses the bridge: built for saving and playing, answered by
// loading. Keys the back end's record lacks (the pattern's `name`, a track's `color`) are
// skipped by its reader.

export interface Keyframe {
  timestamp: number;
  /** 20 integers, actuator order. */
  weights: number[];
}

export interface VolumeKey {
  timestamp: number;
  volume: number;
}

export interface Sample {
  timestamp: number;
  signalIndex: number;
  speed: number;
  repeatCount: number;
  preDelay: number;
  postDelay: number;
  maxDuration: number;
  repeatSpat: boolean;
  startCrop: number;
  stopCrop: number;
  spatKeyframes: Keyframe[];
  volumeKeyframes: VolumeKey[];
}

export interface Track {
  color?: string;
  name?: string | null;
  volume: number;
  samples: Sample[];
}

export interface TrackData {
  muted: boolean;
  solo: boolean;
  lock?: boolean | null;
  id?: number | null;
  color?: string | null;
}

export interface GuiData {
  tracks: TrackData[];
}

export interface Pattern {
  name?: string;
  description?: string | null;
  author?: string | null;
  duration: number;
  tracks: Track[];
  gui?: GuiData | null;
}

/** The current file: fileName "" when the document has none; parent absent or null when unknown. */
export interface FileName {
  fileName: string;
  parent?: string | null;
}
