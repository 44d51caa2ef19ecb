// A small library: a few of the real categories with some of their effects, unsorted as the
// back end might answer them.
import type { EffectCategory } from '$lib/model/effects';

let index = 0;
const effects = (...names: string[]) => names.map((name) => ({ name, duration: 1 + (index % 3) / 2, loopable: false, signalIndex: index++ }));

export const library: EffectCategory[] = [
  { name: 'Fire', effects: effects('Spark', 'Airblow', 'Burn') },
  { name: 'Air', effects: effects('Wind 2', 'Pressure Medium 1', 'Breeze') },
  { name: 'Cinematic', effects: effects('Air Thin', 'Boom', 'Air Normal') },
  { name: 'Electrical', effects: effects('Zap', 'Spark') },
  { name: 'Earth', effects: effects('Quake') },
  { name: 'Water', effects: effects('Splash') },
];
