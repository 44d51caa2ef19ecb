// Whether the back end's pattern reader takes a built record: finite numbers, whole bytes,
// row ids that fit a signed byte and 20 weights per key. A record it would refuse is never
// sent; the caller tells the user instead.
import type { Pattern } from '$lib/model/record';

// Numbers travel as 32-bit floats: they must stay finite there too.
const finite = (v: unknown): boolean => typeof v === 'number' && Number.isFinite(Math.fround(v));
const byte = (v: unknown): boolean => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 255;
const signedByte = (v: unknown): boolean => Number.isInteger(v) && (v as number) >= -128 && (v as number) <= 127;

/** The first reason the record cannot be sent, or undefined when it can. */
export function unsendable(p: Pattern): string | undefined {
  if (!finite(p.duration)) return 'duration is not a number';
  for (const [t, track] of p.tracks.entries()) {
    if (!byte(track.volume)) return `track ${t}: volume ${track.volume}`;
    for (const [i, s] of track.samples.entries()) {
      const where = `track ${t} sample ${i}`;
      for (const f of ['timestamp', 'speed', 'preDelay', 'postDelay', 'maxDuration', 'startCrop', 'stopCrop'] as const) {
        if (!finite(s[f])) return `${where}: ${f} is not a number`;
      }
      if (!byte(s.signalIndex)) return `${where}: signal ${s.signalIndex}`;
      if (!byte(s.repeatCount)) return `${where}: repeat count ${s.repeatCount}`;
      for (const k of s.spatKeyframes) {
        if (!finite(k.timestamp) || k.weights.length !== 20 || !k.weights.every(byte)) return `${where}: key`;
      }
      for (const v of s.volumeKeyframes) if (!finite(v.timestamp) || !byte(v.volume)) return `${where}: volume key`;
    }
  }
  for (const g of p.gui?.tracks ?? []) if (g.id != null && !signedByte(g.id)) return `row id ${g.id}`;
  return undefined;
}
