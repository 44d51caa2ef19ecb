import { afterEach, describe, expect, it, vi } from 'vitest';
import { borderColor, shownCategories, sortCategories } from '$lib/library/categories';
import { dragAndDrop, resetDrag } from '$lib/library/dragAndDrop';
import { doubleClickTrack } from '$lib/library/placement';
import { previewPattern, zoneWeights } from '$lib/library/preview';
import { SelectionType } from '$lib/model/enums';
import { volumeToAmplitude } from '$lib/model/volume';
import { row } from '../model/fixtures';
import { library } from './fixtures';

const sorted = sortCategories(library);
const names = (list: { name: string }[]) => list.map((c) => c.name);

describe('the library list', () => {
  it('sorts categories and their effects by name', () => {
    expect(names(sorted)).toEqual(['Air', 'Cinematic', 'Earth', 'Electrical', 'Fire', 'Water']);
    expect(names(sorted[0].effects)).toEqual(['Breeze', 'Pressure Medium 1', 'Wind 2']);
  });

  it('shows "Air" whole first, then the other categories cut to the effects that match', () => {
    const shown = shownCategories(sorted, 'air');
    expect(shown.map((c) => [c.name, names(c.effects)])).toEqual([
      ['Air', ['Breeze', 'Pressure Medium 1', 'Wind 2']],
      ['Cinematic', ['Air Normal', 'Air Thin']],
      ['Fire', ['Airblow']],
    ]);
  });

  it('finds "Spark" in Electrical and Fire; nothing for no match; everything for an empty text', () => {
    expect(shownCategories(sorted, 'SPARK').map((c) => [c.name, names(c.effects)])).toEqual([
      ['Electrical', ['Spark']],
      ['Fire', ['Spark']],
    ]);
    expect(shownCategories(sorted, 'xyz')).toEqual([]);
    expect(shownCategories(sorted, '')).toEqual(sorted);
  });

  it('gives the first and the sixth block the same border', () => {
    expect([borderColor(0), borderColor(5), borderColor(1)]).toEqual(['border-[#08b4e1]', 'border-[#08b4e1]', 'border-[#785ef0]']);
  });
});

describe('the preview pattern', () => {
  const effect = { name: 'Wind 2', duration: 1.5, signalIndex: 8 };

  it('plays on all 20 actuators without a zone, on the left zone alone after choosing it', () => {
    expect(zoneWeights(undefined)).toEqual(Array(20).fill(100));
    const left = zoneWeights('Left');
    expect(left.flatMap((w, i) => (w === 100 ? [i] : []))).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 16, 19]);
  });

  it('is one track with the effect at 0, its keys in order, at the preview volume', () => {
    const p = previewPattern(effect, 0, zoneWeights(undefined));
    expect(Object.keys(p)).toEqual(['tracks', 'name', 'description', 'author', 'duration', 'gui']);
    expect(p.tracks[0]).toMatchObject({ color: '', name: 'preview', volume: volumeToAmplitude(0) });
    expect(Object.keys(p.tracks[0].samples[0])).toEqual([
      'timestamp', 'signalIndex', 'speed', 'repeatCount', 'preDelay', 'postDelay', 'startCrop', 'stopCrop',
      'maxDuration', 'repeatSpat', 'spatKeyframes', 'volumeKeyframes',
    ]);
    expect(p.tracks[0].samples[0]).toMatchObject({ signalIndex: 8, maxDuration: 1.5 });
    expect(p).toMatchObject({ name: 'preview', duration: 1.5, gui: { tracks: [{ solo: false, muted: false }] } });
  });
});

describe('double-click placement', () => {
  const rows = [row(0), row(1), row(2, { lock: true }), row(3, { shallow: true })];

  it('goes to the selected unlocked track, else the unlocked track with the lowest id', () => {
    expect(doubleClickTrack({ type: SelectionType.Track, selection: rows[1] }, rows)?.id).toBe(1);
    expect(doubleClickTrack({ type: SelectionType.Track, selection: rows[2] }, rows)?.id).toBe(0);
    expect(doubleClickTrack(undefined, [row(0, { lock: true })])).toBeUndefined();
  });
});

describe('dragAndDrop', () => {
  afterEach(() => {
    resetDrag();
    document.body.innerHTML = '';
  });

  function setup(targetClass = 'outlined dashed') {
    const source = document.body.appendChild(document.createElement('button'));
    const image = document.body.appendChild(document.createElement('div'));
    const target = document.body.appendChild(document.createElement('div'));
    image.style.width = '300px';
    const onDragStop = vi.fn();
    const a = dragAndDrop(source, { data: { name: 'Spark' }, image });
    const b = dragAndDrop(target, { onDragStop, targetClass });
    return { source, image, target, onDragStop, destroy: () => (a?.destroy?.(), b?.destroy?.()) };
  }

  const mouse = (type: string, x: number, y: number) => new MouseEvent(type, { bubbles: true, clientX: x, clientY: y });

  it('carries the data to the target, outlines the target while moving and clears it on release', () => {
    const { source, target, onDragStop } = setup();
    source.dispatchEvent(mouse('mousedown', 10, 10));
    document.dispatchEvent(mouse('mousemove', 50, 50));
    expect(target).toHaveClass('outlined', 'dashed');
    target.dispatchEvent(mouse('mouseup', 60, 70));
    expect(onDragStop).toHaveBeenCalledWith({ x: 60, y: 70, data: { name: 'Spark' } });
    expect(target).not.toHaveClass('outlined');
    target.dispatchEvent(mouse('mouseup', 60, 70));
    expect(onDragStop).toHaveBeenLastCalledWith({ x: 60, y: 70, data: undefined });
  });

  it('shrinks the image at the window\'s right edge', () => {
    const { source, image } = setup();
    source.dispatchEvent(mouse('mousedown', 10, 10));
    document.dispatchEvent(mouse('mousemove', window.innerWidth - 100, 20));
    expect(image.style.width).toBe('100px');
    expect(image.style.left).toBe(`${window.innerWidth - 100}px`);
    expect(image.style.visibility).toBe('visible');
  });

  it('keeps the image hidden on the first press until the pointer moves, and hides it on release', () => {
    const { source, target, image } = setup();
    source.dispatchEvent(mouse('mousedown', 10, 10));
    expect(image.style.visibility).toBe('hidden');
    document.dispatchEvent(mouse('mousemove', 12, 10));
    expect(image.style.visibility).toBe('visible');
    target.dispatchEvent(mouse('mouseup', 12, 10));
    expect(image.style.visibility).toBe('hidden');
  });

  it('stops listening when destroyed', () => {
    const { source, target, onDragStop, destroy } = setup();
    destroy();
    source.dispatchEvent(mouse('mousedown', 10, 10));
    target.dispatchEvent(mouse('mouseup', 10, 10));
    expect(onDragStop).not.toHaveBeenCalled();
  });
});
