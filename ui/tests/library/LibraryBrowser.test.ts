import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import LibraryBrowser from '../../src/components/library/LibraryBrowser.svelte';
import { setTransport } from '$lib/bridge';
import { SelectionType } from '$lib/model/enums';
import { catalogue, catalogueInfos } from '$lib/library/catalogue';
import { previewTarget, previewVolume } from '$lib/library/preview';
import { volumeToAmplitude } from '$lib/model/volume';
import { currentSelection, samples, tracks } from '$lib/session';
import { playing } from '$lib/playing/playback';
import { toasts } from '$lib/notices/toasts';
import { installFakeBridge, Refusal, sentPattern, type FakeBridge } from '../fake-bridge';
import { row } from '../model/fixtures';
import { animations } from '../dom-fakes';
import { actions, dispatched, resetSession, seed } from '../timeline/session';
import { library } from './fixtures';

let bridge: FakeBridge;

beforeEach(() => {
  resetSession();
  bridge = installFakeBridge({
    'plugin:library|get_categories': () => library,
    'plugin:sdk|play': () => 7,
    'plugin:sdk|stop': () => null,
  });
});
afterEach(() => setTransport(undefined));

const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};

async function mountLibrary() {
  const view = render(LibraryBrowser);
  await settle();
  return view;
}

const headers = () => screen.queryAllByTestId('category-header').map((h) => h.textContent?.trim());
const search = (text: string) => fireEvent.input(screen.getByTestId('library-search-input'), { target: { value: text } });

describe('the library browser', () => {
  it('lists the categories by name, folded, with rotating border colours', async () => {
    await mountLibrary();
    expect(screen.getByText('Sensation Library')).toBeInTheDocument();
    expect(headers()).toEqual(['Air', 'Cinematic', 'Earth', 'Electrical', 'Fire', 'Water']);
    const all = screen.getAllByTestId('category-header');
    expect(all[0]).toHaveClass('border-[#08b4e1]');
    expect(all[5]).toHaveClass('border-[#08b4e1]');
    expect(screen.queryAllByTestId('effect')).toEqual([]);
  });

  it('filters by the search text, unfolded, and folds everything again when it is cleared', async () => {
    await mountLibrary();
    await search('spark');
    expect(headers()).toEqual(['Electrical', 'Fire']);
    expect(screen.getAllByTestId('effect').map((e) => e.textContent?.trim())).toEqual(['Spark', 'Spark']);
    await search('nothing like it');
    expect(headers()).toEqual([]);
    await search('');
    expect(headers()).toHaveLength(6);
    expect(screen.queryAllByTestId('effect')).toEqual([]);
  });

  it('keeps the categories it received as the catalogue that opened files take their names from', async () => {
    catalogue.set([]);
    await mountLibrary();
    expect(get(catalogue).map((c) => c.name)).toEqual(['Air', 'Cinematic', 'Earth', 'Electrical', 'Fire', 'Water']);
    const first = library.flatMap((c) => c.effects)[0];
    expect(catalogueInfos([first.signalIndex]).get(first.signalIndex)).toEqual({ name: first.name, duration: first.duration });
    catalogue.set([]);
  });

  it('asks again for the categories with the next search text after a failure, silently', async () => {
    bridge.handle('plugin:library|get_categories', () => {
      throw new Refusal('Internal');
    });
    await mountLibrary();
    expect(headers()).toEqual([]);
    expect(get(toasts)).toEqual([]);
    bridge.handle('plugin:library|get_categories', () => library);
    await search('a');
    await settle();
    expect(bridge.calls.filter((c) => c.name === 'plugin:library|get_categories')).toHaveLength(2);
    expect(headers()).not.toEqual([]);
  });

  it('adds a double-clicked effect at 0 to the selected track, or to the lowest unlocked one', async () => {
    seed([row(0), row(1), row(2, { lock: true }), row(3, { shallow: true })]);
    await mountLibrary();
    await search('wind');
    currentSelection.set({ type: SelectionType.Track, selection: get(tracks)[1] });
    await fireEvent.dblClick(screen.getByText('Wind 2'));
    expect(dispatched()).toEqual(['addSample']);
    expect(get(samples).map((s) => [s.track, s.origin, s.name, s.keys[0].volumes.every((v) => v.volume === 100)])).toEqual([
      [1, 0, 'Wind 2', true],
    ]);
    currentSelection.set({ type: SelectionType.Track, selection: get(tracks)[2] });
    await fireEvent.dblClick(screen.getByText('Wind 2'));
    expect((actions[1].args as [number])[0]).toBe(0);
  });

  it('picks the pressed effect for the preview and sizes the drag image at the current zoom', async () => {
    await mountLibrary();
    await search('breeze');
    await fireEvent.mouseDown(screen.getByText('Breeze'));
    expect(get(previewTarget)?.name).toBe('Breeze');
    const duration = get(previewTarget)!.duration;
    // 1000 px show 5 s at zoom 1.
    expect(screen.getAllByTestId('drag-image')[0].style.width).toBe(`${Math.round(duration * 200)}px`);
  });
});

describe('the sensation preview', () => {
  async function pickWind() {
    const view = await mountLibrary();
    await search('wind');
    await fireEvent.mouseDown(screen.getByText('Wind 2'));
    return view;
  }

  it('shows "---" and a disabled volume until an effect is pressed', async () => {
    await mountLibrary();
    expect(screen.getByTestId('preview-name')).toHaveTextContent('---');
    const preview = screen.getByTestId('sensation-preview');
    expect(within(preview).getByTestId('range-slider')).toBeDisabled();
  });

  it('plays on all 20 actuators until "stop", leaving the transport stopped', async () => {
    await pickWind();
    await fireEvent.click(screen.getByTestId('preview-play'));
    await settle();
    const play = bridge.calls.find((c) => c.name === 'plugin:sdk|play')!;
    const pattern = sentPattern(play.args) as { tracks: { volume: number; samples: { spatKeyframes: { weights: number[] }[] }[] }[] };
    expect(play.args.start).toBe(0);
    expect(pattern.tracks[0].samples[0].spatKeyframes[0].weights).toEqual(Array(20).fill(100));
    expect(get(playing)).toBe(false);
    expect(screen.getByTestId('stop-icon')).toBeInTheDocument();
    expect(screen.getByTestId('preview-progress-bar')).toBeInTheDocument();
    expect(animations.at(-1)?.duration).toBe(get(previewTarget)!.duration * 1000);
    bridge.fire('stop', null);
    await settle();
    expect(screen.queryByTestId('preview-progress-bar')).toBeNull();
    expect(bridge.listenerCount('stop')).toBe(0);
  });

  it('plays the chosen zone at the chosen volume', async () => {
    await pickWind();
    await fireEvent.change(screen.getByTestId('preview-zone'), { target: { value: 'Left' } });
    previewVolume.set(0);
    await fireEvent.click(screen.getByTestId('preview-play'));
    await settle();
    const pattern = sentPattern(bridge.calls.find((c) => c.name === 'plugin:sdk|play')!.args) as {
      tracks: { volume: number; samples: { spatKeyframes: { weights: number[] }[] }[] }[];
    };
    const weights = pattern.tracks[0].samples[0].spatKeyframes[0].weights;
    expect(weights.flatMap((w, i) => (w ? [i] : []))).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 16, 19]);
    expect(pattern.tracks[0].volume).toBe(volumeToAmplitude(0));
  });

  it('counts a failed play as running until "stop", and the button then stops', async () => {
    bridge.handle('plugin:sdk|play', () => {
      throw new Refusal('NotConnected');
    });
    await pickWind();
    await fireEvent.click(screen.getByTestId('preview-play'));
    await settle();
    expect(get(toasts).map((t) => t.message)).toContain('Vest not connected');
    expect(screen.getByTestId('stop-icon')).toBeInTheDocument();
    await fireEvent.click(screen.getByTestId('preview-play'));
    await settle();
    expect(bridge.calls.at(-1)?.name).toBe('plugin:sdk|stop');
  });

  it('stops waiting for "stop" when it is removed', async () => {
    const view = await pickWind();
    await fireEvent.click(screen.getByTestId('preview-play'));
    await settle();
    expect(bridge.listenerCount('stop')).toBe(1);
    view.unmount();
    expect(bridge.listenerCount('stop')).toBe(0);
  });
});
