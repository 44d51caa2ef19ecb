// Whether the back end's pattern reader takes a built record: finite numbers, whole bytes,
// row ids that fit a signed byte and 20 weights per key. A record it would refuse is never
// sent; the caller tells the user instead.
import type { Pattern, Sample } from '$lib/model/record';

// Numbers travel as 32-bit floats: they must stay finite there too.
const finite = (v: unknown): boolean => typeof v === 'number' && Number.isFinite(Math.fround(v));
const byte = (v: unknown): boolean => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 255;
const signedByte = (v: unknown): boolean => Number.isInteger(v) && (v as number) >= -128 && (v as number) <= 127;

const FLOAT_FIELDS = ['timestamp', 'speed', 'preDelay', 'postDelay', 'maxDuration', 'startCrop', 'stopCrop'] as const;

/** Why one sample cannot be sent ("signal 300", "key", ...), or undefined when it can. */
export function sampleUnsendable(s: Sample): string | undefined {
  for (const f of FLOAT_FIELDS) if (!finite(s[f])) return `${f} is not a number`;
  if (!byte(s.signalIndex)) return `signal ${s.signalIndex}`;
  if (!byte(s.repeatCount)) return `repeat count ${s.repeatCount}`;
  for (const k of s.spatKeyframes) {
    if (!finite(k.timestamp) || k.weights.length !== 20 || !k.weights.every(byte)) return 'key';
  }
  for (const v of s.volumeKeyframes) if (!finite(v.timestamp) || !byte(v.volume)) return 'volume key';
  return undefined;
}

// The verdicts of samples checked as they were built; such a sample is never changed after.
const checked = new WeakMap<Sample, string | null>();

/** Keeps the verdict of a built sample that nothing will change, so that sending it checks it no more. */
export function rememberSendable(s: Sample, reason: string | undefined): void {
  checked.set(s, reason ?? null);
}

/** The first reason the record cannot be sent, or undefined when it can. */
export function unsendable(p: Pattern): string | undefined {
  if (!finite(p.duration)) return 'duration is not a number';
  for (let t = 0; t < p.tracks.length; t++) {
    const track = p.tracks[t];
    if (!byte(track.volume)) return `track ${t}: volume ${track.volume}`;
    for (let i = 0; i < track.samples.length; i++) {
      const s = track.samples[i];
      const known = checked.get(s);
      const reason = known === undefined ? sampleUnsendable(s) : (known ?? undefined);
      if (reason !== undefined) return `track ${t} sample ${i}: ${reason}`;
    }
  }
  for (const g of p.gui?.tracks ?? []) if (g.id != null && !signedByte(g.id)) return `row id ${g.id}`;
  return undefined;
}
