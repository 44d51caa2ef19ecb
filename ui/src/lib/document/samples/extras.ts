// The `samples` store's part of the commands that change several stores at once.
import { isDraft, original, type Draft } from 'immer';
import { copyKey, copySample } from '$lib/model/copy';
import { SelectionType } from '$lib/model/enums';
import { placeAddedSample, samplesCollide } from '$lib/model/placement';
import type { SampleInfos, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import type { Pattern } from '$lib/model/record';
import type { CommandEnv } from '../env';
import { samplesFromPattern } from '../loaded';
import { REFUSED, unlessRefused, type Command, type Samples } from './common';

function placed(samples: Samples, trackId: number, given: TimelineSample): TimelineSample | undefined {
  const s: TimelineSample = {
    duration: given.duration,
    origin: given.origin,
    signalIndex: given.signalIndex,
    name: given.name,
    id: given.id,
    keys: given.keys.map(copyKey),
    repeatCount: 1,
    speed: 1,
    startCrop: 0,
    stopCrop: 0,
    waypoints: [],
    track: trackId,
  };
  const others = (samples as TimelineSample[]).filter((o) => o.track === trackId && o.id !== s.id);
  if (!others.some((o) => samplesCollide(s, o))) return s;
  const [origin] = placeAddedSample(others, s);
  return origin === undefined ? undefined : { ...s, origin };
}

export function sampleExtras(env: CommandEnv): Record<'loadPattern' | 'addSample' | 'reset', Command> {
  return {
    loadPattern: {
      forward(samples: Samples, pattern: Pattern, infos: SampleInfos) {
        // The state itself is kept for undo, not a copy read through the draft: that would make
        // a proxy of every sample, key and volume of a large document only to throw it away.
        // The state is never changed in place, so undo gives it back as it was, frozen: a copy
        // would cost a large document's every key and volume, copied and then frozen again.
        const before = isDraft(samples) ? original(samples) : samples;
        env.setFlag(false);
        return { state: samplesFromPattern(pattern, infos, env.newId), args: [before] };
      },
      reverse: (_samples: Samples, before: TimelineSample[]) => before,
    },
    addSample: {
      forward(samples: Samples, trackId: number, given: TimelineSample) {
        const before = env.getSelection();
        const s = placed(samples, trackId, given);
        if (!s) return { state: samples, args: [REFUSED] };
        samples.push(s);
        if (s.keys[0]) env.setSelection({ type: SelectionType.Keyframe, selection: { ...copyKey(s.keys[0]), sample: s.id } });
        env.setCursor(s.origin);
        return { state: samples, args: [s.id, trackId, before] };
      },
      reverse: unlessRefused((samples: Samples, id: string, _trackId: number, before: Selection | undefined) => {
        env.setSelection(before);
        return samples.filter((s) => s.id !== id);
      }),
    },
    reset: {
      forward(samples: Samples, given: TimelineSample[], tracks: TrackRow[]) {
        return { state: [] as Draft<TimelineSample[]>, args: [given.map(copySample), tracks] };
      },
      reverse: (_samples: Samples, saved: TimelineSample[]) => saved.map(copySample),
    },
  };
}
