// The values of a signal for its waveform, asked once per signal: the library never changes
// while the program runs, and some signals have tens of thousands of values. In the program
// they come as bytes from the asset scheme (a JSON answer of 65,536 numbers is slow to build
// and read); elsewhere, or when that fails, from the library's command.
import { writable, type Readable } from 'svelte/store';
import { getEffectData } from '$lib/plugins/library';

/** The program's own scheme, where the back end serves the values under /effect-data/. */
const PROGRAM_SCHEME = 'quelvari:';

const asked = new Map<number, Promise<number[]>>();
const arrived = new Map<number, number[]>();
const arrivals = writable(0);
let count = 0;

const byCommand = getEffectData;

async function byBytes(signalIndex: number): Promise<number[]> {
  const answer = await fetch(`/effect-data/${signalIndex}`);
  if (!answer.ok) throw new Error(`effect data ${signalIndex}: ${answer.status}`);
  return Array.from(new Uint8Array(await answer.arrayBuffer()));
}

function ask(signalIndex: number): Promise<number[]> {
  if (typeof location === 'undefined' || location.protocol !== PROGRAM_SCHEME) return byCommand(signalIndex);
  return byBytes(signalIndex).catch(() => byCommand(signalIndex));
}

/** The signal's values 0..255, 2000 per second; a failed request is forgotten so that it is asked again. */
export function effectData(signalIndex: number): Promise<number[]> {
  let answer = asked.get(signalIndex);
  if (!answer) {
    answer = ask(signalIndex);
    answer.then(
      (values) => {
        arrived.set(signalIndex, values);
        arrivals.set(++count);
      },
      () => asked.delete(signalIndex),
    );
    asked.set(signalIndex, answer);
  }
  return answer;
}

/** The values of a signal when they have arrived; asks for them otherwise. */
export function effectDataNow(signalIndex: number): number[] | undefined {
  const values = arrived.get(signalIndex);
  if (!values) void effectData(signalIndex).catch(() => {});
  return values;
}

/** Counts the answers that have arrived: what was painted without them is painted again. */
export const effectDataArrivals: Readable<number> = arrivals;

/** Forgets every answer (tests). */
export function forgetEffectData(): void {
  asked.clear();
  arrived.clear();
}
