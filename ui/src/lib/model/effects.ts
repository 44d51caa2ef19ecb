// The library's effects as the back end lists them: each signal by category, with its
// name, duration and whether it may loop.

export interface EffectInfo {
  name: string;
  duration: number;
  loopable?: boolean;
  signalIndex: number;
}

export interface EffectCategory {
  name: string;
  effects: EffectInfo[];
}
