// The values of a signal for its waveform, asked once per signal: the library never changes
// while the program runs, and some signals have tens of thousands of values.
import { invoke } from '$lib/bridge';

const asked = new Map<number, Promise<number[]>>();

/** The signal's values 0..255, 2000 per second; a failed request is forgotten so that it is asked again. */
export function effectData(signalIndex: number): Promise<number[]> {
  let answer = asked.get(signalIndex);
  if (!answer) {
    answer = invoke<{ data: number[] }>('plugin:library|get_effect_data', { signalIndex }).then((r) => r.data);
    answer.catch(() => asked.delete(signalIndex));
    asked.set(signalIndex, answer);
  }
  return answer;
}

/** Forgets every answer (tests). */
export function forgetEffectData(): void {
  asked.clear();
}
