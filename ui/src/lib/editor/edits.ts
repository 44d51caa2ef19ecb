// What the editor's shortcuts do to the document: each function reads the selection and the
// document as they stand and gives the command to dispatch, or nothing when its conditions
// fail. Selections hold the records as they were when selected, so the current record is
// looked up by id wherever a field may have changed since.
import { ClipboardType, SelectionType } from '$lib/model/enums';
import { copyKey, copySample } from '$lib/model/copy';
import { samplesCollide } from '$lib/model/placement';
import { absoluteKeyTime, loops, sampleEnd } from '$lib/model/sampleTime';
import type { ClipboardContent, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { actionCreator, type TrackerAction } from '$lib/store/tracker';

const samplesAction = (command: string) => actionCreator(`samples/${command}`);
const removeSamples = samplesAction('removeSamples');
const removeKey = samplesAction('removeKey');
const deleteWaypoints = samplesAction('deleteWaypoints');
const addSampleKey = samplesAction('addSampleKey');
const pasteSamples = samplesAction('pasteSamples');
const loopSample = samplesAction('loopSample');
const deleteLoop = samplesAction('deleteLoop');
const removeTrack = actionCreator('tracks/removeTrack');

/** Keys of a key's time on the timeline this close to the cursor count as at the cursor. */
const SAME_PLACE = 0.001;

const current = (samples: readonly TimelineSample[], s: TimelineSample): TimelineSample =>
  samples.find((x) => x.id === s.id) ?? s;

/** The one selected sample's current record, when exactly one is selected. */
export function soleSample(selection: Selection | undefined, samples: readonly TimelineSample[]): TimelineSample | undefined {
  if (selection?.type !== SelectionType.Sample || selection.selection.length !== 1) return undefined;
  return current(samples, selection.selection[0]);
}

/** Whether t lies on the sample: from its origin to its end, or anywhere after the origin of a loop. */
const covers = (s: TimelineSample, t: number): boolean => t >= s.origin && (loops(s) || t <= sampleEnd(s));

export function copiedContent(selection: Selection | undefined, samples: readonly TimelineSample[]): ClipboardContent | undefined {
  if (selection?.type === SelectionType.Keyframe) {
    const { sample, id } = selection.selection;
    const key = samples.find((s) => s.id === sample)?.keys.find((k) => k.id === id) ?? selection.selection;
    return { type: ClipboardType.Key, value: copyKey(key).volumes };
  }
  if (selection?.type === SelectionType.Sample) {
    return { type: ClipboardType.Sample, value: selection.selection.map((s) => copySample(current(samples, s))) };
  }
  return undefined;
}

function pastedSamples(value: readonly TimelineSample[], samples: readonly TimelineSample[], rows: readonly TrackRow[], cursor: number) {
  const m = Math.min(...value.map((s) => s.origin));
  const copies = value.map((s) => ({ ...copySample(s), origin: s.origin - m + cursor }));
  const fits = copies.every((c) => {
    const row = rows.find((r) => r.id === c.track);
    return row !== undefined && !row.lock && !samples.some((o) => o.track === c.track && samplesCollide(c, o));
  });
  return fits ? pasteSamples(copies) : undefined;
}

export function pasteAction(
  clipboard: ClipboardContent | undefined,
  selection: Selection | undefined,
  samples: readonly TimelineSample[],
  rows: readonly TrackRow[],
  cursor: number,
  newId: () => string,
): TrackerAction | undefined {
  if (clipboard?.type === ClipboardType.Sample) {
    return clipboard.value.length > 0 ? pastedSamples(clipboard.value, samples, rows, cursor) : undefined;
  }
  const target = soleSample(selection, samples);
  if (clipboard?.type !== ClipboardType.Key || !target || !covers(target, cursor)) return undefined;
  return addSampleKey({
    sampleId: target.id,
    timestamp: (cursor - target.origin) * target.speed,
    volumes: clipboard.value.map((v) => ({ ...v })),
    id: newId(),
  });
}

/** A new key at the cursor on the one selected sample, unless one lies within 1 ms of it. */
export function addKeyAction(selection: Selection | undefined, samples: readonly TimelineSample[], cursor: number, newId: () => string): TrackerAction | undefined {
  const q = soleSample(selection, samples);
  if (!q || !covers(q, cursor)) return undefined;
  if (q.keys.some((k) => Math.abs(absoluteKeyTime({ timestamp: k.timestamp, sample: q }) - cursor) < SAME_PLACE)) return undefined;
  return addSampleKey({ sampleId: q.id, timestamp: (cursor - q.origin) * q.speed, id: newId() });
}

/** What Delete removes: the selection, keeping a sample's last key, and a track only as the track menu does (more than one row). */
export function deleteAction(
  selection: Selection | undefined,
  samples: readonly TimelineSample[],
  tracks: readonly TrackRow[],
): TrackerAction | undefined {
  switch (selection?.type) {
    case SelectionType.Waypoint:
      return selection.selection.length > 0 ? deleteWaypoints(selection.selection.map((w) => w.id)) : undefined;
    case SelectionType.Keyframe: {
      const { sample, id } = selection.selection;
      const holder = samples.find((s) => s.id === sample);
      return holder && holder.keys.length > 1 ? removeKey(sample, id) : undefined;
    }
    case SelectionType.Sample:
      return selection.selection.length > 0 ? removeSamples(selection.selection.map((s) => s.id)) : undefined;
    case SelectionType.Track:
      return tracks.length > 1 ? removeTrack(selection.selection.id) : undefined;
    default:
      return undefined;
  }
}

/** Loops the one selected sample, or ends its loop when it loops. */
export function loopAction(selection: Selection | undefined, samples: readonly TimelineSample[]): TrackerAction | undefined {
  const s = soleSample(selection, samples);
  if (!s) return undefined;
  return loops(s) ? deleteLoop(s.id) : loopSample(s.id);
}
