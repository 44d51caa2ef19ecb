// The back end's `library` plugin: the built-in signals, their categories and their values.
import { invoke } from '$lib/bridge';
import type { EffectCategory } from '$lib/model/effects';

export const GET_CATEGORIES = 'plugin:library|get_categories';
export const GET_EFFECT_DATA = 'plugin:library|get_effect_data';
export const GET_SAMPLE_INFOS = 'plugin:library|get_sample_infos';

export interface SampleInfo {
  signalIndex: number;
  name: string;
  duration: number;
}

/** The refusal of an index outside the catalogue. */
export type LibraryError = { NotAvailable: number };

export const getCategories = (): Promise<EffectCategory[]> => invoke<EffectCategory[]>(GET_CATEGORIES);

/** The signal's values 0..255, 2000 per second. */
export const getEffectData = (signalIndex: number): Promise<number[]> =>
  invoke<{ data: number[] }>(GET_EFFECT_DATA, { signalIndex }).then((r) => r.data);

export const getSampleInfos = (signalIndex: number): Promise<SampleInfo> => invoke<SampleInfo>(GET_SAMPLE_INFOS, { signalIndex });
