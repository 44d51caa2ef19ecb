// The document as the editor holds it: track rows, and samples with their keys and envelope.
// Times inside a sample (key and waypoint timestamps) are sample time: seconds of signal
// played since the cropped start, counted through the repeats; timeline time is
// origin + sample time / speed.
import type { ClipboardType, SelectionType } from './enums';

export interface TrackRow {
  id: number;
  name: string;
  /** 0..100 */
  volume: number;
  muted: boolean;
  solo: boolean;
  /** True only for the placeholder, the empty last row. */
  shallow: boolean;
  lock: boolean;
  /** A palette class text such as "bg-[#e92561]". */
  color: string;
}

export interface ActuatorVolume {
  index: number;
  volume: number;
}

export interface SampleKey {
  id: string;
  timestamp: number;
  /** 20 entries, one per actuator. */
  volumes: ActuatorVolume[];
}

export interface Waypoint {
  id: string;
  timestamp: number;
  volume: number;
}

export interface TimelineSample {
  /** The signal's full length, seconds. */
  duration: number;
  /** Start on the timeline, seconds. */
  origin: number;
  signalIndex: number;
  name: string;
  id: string;
  /** Number of passes; 0 loops without end. */
  repeatCount: number;
  speed: number;
  startCrop: number;
  /** 0 plays to the signal's end. */
  stopCrop: number;
  waypoints: Waypoint[];
  keys: SampleKey[];
  /** The id of the row it lies on. */
  track: number;
}

/** The fields the time helpers read. */
export type SampleTiming = Pick<
  TimelineSample,
  'origin' | 'duration' | 'startCrop' | 'stopCrop' | 'speed' | 'repeatCount'
>;

export type SelectedKey = SampleKey & { sample: string };
export type SelectedWaypoint = Waypoint & { sample: string };

export type Selection =
  | { type: SelectionType.Track; selection: TrackRow }
  | { type: SelectionType.Sample; selection: TimelineSample[] }
  | { type: SelectionType.Keyframe; selection: SelectedKey }
  | { type: SelectionType.Waypoint; selection: SelectedWaypoint[] };

export type ClipboardContent =
  | { type: ClipboardType.Key; value: ActuatorVolume[] }
  | { type: ClipboardType.Sample; value: TimelineSample[] };

/** signalIndex → the signal's name and duration, from the library. */
export type SampleInfos = Map<number, { name: string; duration: number }>;
