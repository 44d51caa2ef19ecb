import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import BodyPanel from '../../src/components/body/BodyPanel.svelte';
import { playbackTime, playing } from '$lib/editor/session';
import { uniformVolumes } from '$lib/model/actuators';
import type { BodyView } from '$lib/editing/state';
import { BrushMode, SelectionType } from '$lib/model/enums';
import type { TimelineSample } from '$lib/model/types';
import { brushMode, currentSelection, cursor, samples, selectedViews, volume } from '$lib/session';
import { contextMenu } from '$lib/page/stores';
import { key, row, sample } from '../model/fixtures';
import { seedDocument, tracker, undoHeard, watchCommands } from '../editor/session-doc';

let commands: ReturnType<typeof watchCommands>;
beforeEach(() => {
  seedDocument();
  commands = watchCommands();
});
afterEach(() => {
  commands.stop();
  playing.set(false);
});

function selectKey(volume = 0, lock = false): TimelineSample {
  const k = key(0, volume, 'key1');
  const s = sample({ id: 'smp1', keys: [k], duration: 2 });
  seedDocument({ samples: [s], rows: [row(0, { lock, color: 'bg-[#08b4e1]' }), row(1, { shallow: true })], volume: 80 });
  currentSelection.set({ type: SelectionType.Keyframe, selection: { ...k, sample: s.id } });
  return s;
}

const view = (name: BodyView) => within(screen.getByTestId(`view-${name}`));
const dot = (name: BodyView, i: number) => view(name).getByTestId(`dot-${i}`);
const hit = (name: BodyView, i: number) => view(name).getByTestId(`hit-${i}`);
const panel = () => screen.getByTestId('body-panel');
const keyVolumes = () => get(samples)[0].keys[0].volumes.map((v) => v.volume);

async function stroke(name: BodyView, indices: number[]) {
  await fireEvent.mouseDown(panel());
  for (const i of indices) await fireEvent.mouseEnter(hit(name, i));
}

describe('BodyPanel display', () => {
  it('lays out Left, Front, Right and Back with one dot per zone actuator, all grey at 0 without samples', () => {
    render(BodyPanel);
    const cells = panel().querySelectorAll('[data-testid^="view-cell-"]');
    expect([...cells].map((c) => c.getAttribute('data-testid'))).toEqual(['view-cell-Left', 'view-cell-Front', 'view-cell-Right', 'view-cell-Back']);
    const dots = screen.getAllByTestId(/^dot-/);
    expect(dots).toHaveLength(40);
    for (const d of dots) {
      expect(d).toHaveAttribute('title', '0%');
      expect(d.style.backgroundColor).toBe('rgb(114, 114, 114)');
    }
    expect(dot('Front', 4).style.left).toBe('70%');
    expect(dot('Left', 4).style.left).toBe('54.47%');
  });

  it('shows the value at the cursor in the colour of the track', async () => {
    seedDocument({ samples: [sample({ id: 'a', duration: 4, keys: [key(0, 0), key(2, 50)] })], rows: [row(0, { color: 'bg-[#fe6100]' })] });
    render(BodyPanel);
    cursor.set(1);
    await tick();
    expect(dot('Front', 0)).toHaveAttribute('title', '25%');
    expect(dot('Front', 0).style.backgroundColor).toBe('rgba(254, 97, 0, 0.25)');
  });

  it('while playing shows every dot at the play position, and at the cursor again once stopped', async () => {
    const keys = [key(0, 0), { ...key(2, 0), volumes: uniformVolumes(0).map((v) => ({ ...v, volume: 5 * v.index })) }];
    seedDocument({ samples: [sample({ id: 'a', duration: 4, keys })], rows: [row(0, { color: 'bg-[#fe6100]' })] });
    render(BodyPanel);
    cursor.set(1);
    playbackTime.set(3);
    await tick();
    expect(dot('Back', 3)).toHaveAttribute('title', '8%');
    playing.set(true);
    await tick();
    // Every dot of every view: actuator i holds 5 i after the last key.
    for (const d of screen.getAllByTestId(/^dot-/)) {
      const i = Number(d.dataset.testid!.slice(4));
      expect(d).toHaveAttribute('title', `${5 * i}%`);
      expect(d.style.backgroundColor).toBe(i ? `rgba(254, 97, 0, ${(5 * i) / 100})` : 'rgb(114, 114, 114)');
    }
    playbackTime.set(1.5);
    await tick();
    expect(dot('Right', 12)).toHaveAttribute('title', '45%');
    playing.set(false);
    await tick();
    expect(dot('Right', 12)).toHaveAttribute('title', '30%');
  });

  it('marks the box around the dots for repainting when a dot changes colour, and only then', async () => {
    seedDocument({ samples: [sample({ id: 'a', duration: 4, keys: [key(0, 0), key(2, 50)] })], rows: [row(0)] });
    render(BodyPanel);
    const marks = () => screen.getByTestId('dots-box-Front').style.backgroundColor;
    const before = marks();
    cursor.set(1);
    await tick();
    const changed = marks();
    expect(changed).not.toBe(before);
    cursor.set(2.5);
    await tick();
    const held = marks();
    expect(held).not.toBe(changed);
    cursor.set(3);
    await tick();
    expect(marks()).toBe(held);
  });

  it('shows each dot with its percentage while Alt is held', async () => {
    selectKey(40);
    render(BodyPanel);
    await fireEvent.keyDown(window, { key: 'Alt', altKey: true });
    expect(view('Back').getByTestId('label-3')).toHaveTextContent('40%');
    await fireEvent.keyUp(window, { key: 'Alt' });
    expect(view('Back').queryByTestId('label-3')).toBeNull();
  });

  it('frames the selected views only while a key frame is selected, and disables the dots while playing', async () => {
    selectedViews.set(['Left', 'Front']);
    render(BodyPanel);
    expect(screen.getByTestId('view-Left')).not.toHaveClass('border-t');
    selectKey();
    selectedViews.set(['Left', 'Front']);
    await tick();
    expect(screen.getByTestId('view-Left')).toHaveClass('border-t', 'border-b', 'border-l');
    expect(screen.getByTestId('view-Left')).not.toHaveClass('border-r');
    expect(screen.getByTestId('view-Front')).toHaveClass('border-r');
    expect(screen.getByTestId('view-Front')).not.toHaveClass('border-l');
    expect(screen.getByTestId('view-Right')).not.toHaveClass('border-t');
    expect(dot('Front', 0)).toHaveClass('cursor-pointer');
    playing.set(true);
    await tick();
    expect(dot('Front', 0)).toBeDisabled();
    expect(dot('Front', 0)).toHaveClass('cursor-default');
  });

  it('toggles views from their labels; deselecting the only one selects all four', async () => {
    selectedViews.set(['Front']);
    render(BodyPanel);
    await fireEvent.click(screen.getByTestId('view-label-Back'));
    expect(get(selectedViews)).toEqual(['Front', 'Back']);
    await fireEvent.click(screen.getByTestId('view-label-Front'));
    await fireEvent.click(screen.getByTestId('view-label-Back'));
    expect(get(selectedViews)).toEqual(['Back', 'Front', 'Left', 'Right']);
  });
});

describe('BodyPanel brush', () => {
  it('commits a stroke over three dots as one updateKey on release, and undo restores all three', async () => {
    selectKey(0);
    render(BodyPanel);
    contextMenu.set([{ items: [{ name: 'Copy' }] }]);
    await stroke('Front', [0, 1, 2]);
    expect(get(contextMenu)).toEqual([]);
    expect(dot('Front', 1)).toHaveAttribute('title', '80%');
    expect(commands.names()).toEqual([]);
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual(['samples/updateKey']);
    expect(keyVolumes().slice(0, 4)).toEqual([80, 80, 80, 0]);
    undoHeard();
    expect(keyVolumes().every((v) => v === 0)).toBe(true);
    await tick();
    expect(dot('Front', 1)).toHaveAttribute('title', '0%');
  });

  it('dispatches nothing for a stroke released after leaving the window, and keeps the painted dots', async () => {
    selectKey(0);
    render(BodyPanel);
    await stroke('Front', [0, 1]);
    await fireEvent.mouseOut(document.body, { relatedTarget: null });
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual([]);
    expect(dot('Front', 0)).toHaveAttribute('title', '80%');
  });

  it('paints only in the selected views, and a stroke that changes nothing dispatches nothing', async () => {
    selectKey(0);
    selectedViews.set(['Front']);
    render(BodyPanel);
    await stroke('Back', [3, 5]);
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual([]);
    expect(dot('Back', 3)).toHaveAttribute('title', '0%');
  });

  it('erases while Shift is held during a stroke, and goes back to painting on a key release', async () => {
    selectKey(100);
    render(BodyPanel);
    await fireEvent.mouseDown(panel());
    await fireEvent.keyDown(window, { key: 'Shift', shiftKey: true });
    expect(get(brushMode)).toBe(BrushMode.Substract);
    expect(screen.getByTestId('substract-cursor')).toBeInTheDocument();
    await fireEvent.mouseEnter(hit('Back', 3));
    await fireEvent.keyUp(window, { key: 'Shift' });
    expect(get(brushMode)).toBe(BrushMode.Union);
    expect(screen.getByTestId('union-cursor')).toBeInTheDocument();
    await fireEvent.mouseUp(document.body);
    expect(keyVolumes()[3]).toBe(0);
    expect(keyVolumes().filter((v) => v === 0)).toHaveLength(1);
  });

  it('shows the brush cursor instead of the pointer while painting with a key selected', async () => {
    selectKey(0);
    render(BodyPanel);
    expect(screen.queryByTestId('brush-cursor')).toBeNull();
    await fireEvent.mouseDown(panel());
    await fireEvent.mouseMove(panel(), { clientX: 300, clientY: 200 });
    const brush = screen.getByTestId('brush-cursor');
    // The dots' own pointer is hidden too.
    expect(panel()).toHaveClass('cursor-none', '**:cursor-none');
    expect(brush).toHaveClass('pointer-events-none');
    expect(brush.style.width).toBe('100px');
    expect(brush.style.top).toBe('150px');
    await fireEvent.mouseUp(document.body);
    expect(screen.queryByTestId('brush-cursor')).toBeNull();
  });

  it('toggles a clicked dot: a set actuator to 0, a clear one to the intensity, and to 0 when erasing', async () => {
    selectKey(0);
    render(BodyPanel);
    await fireEvent.click(dot('Front', 4));
    expect(keyVolumes()[4]).toBe(80);
    await fireEvent.click(dot('Front', 4));
    expect(keyVolumes()[4]).toBe(0);
    brushMode.set(BrushMode.Substract);
    await fireEvent.click(dot('Front', 4));
    expect(keyVolumes()[4]).toBe(0);
    expect(commands.names()).toEqual(['samples/updateKey', 'samples/updateKey', 'samples/updateKey']);
  });

  it('a click that focuses the dot it presses sets it once, without a stroke undoing it', async () => {
    selectKey(0);
    render(BodyPanel);
    const target = dot('Front', 4);
    await fireEvent.mouseDown(target);
    target.focus();
    await fireEvent.mouseUp(target);
    await fireEvent.click(target);
    expect(commands.names()).toEqual(['samples/updateKey']);
    expect(keyVolumes()[4]).toBe(80);
  });

  // A press inside a dot's circle, then moves of the pointer (page points from the press).
  async function pressOn(name: BodyView, i: number) {
    await fireEvent.mouseDown(hit(name, i), { clientX: 100, clientY: 100, button: 0 });
  }
  const moveTo = (x: number, y: number) => fireEvent.mouseMove(panel(), { clientX: x, clientY: y });
  const clickOn = (name: BodyView, i: number) => fireEvent.click(dot(name, i), { detail: 1 });

  it('paints the dot a stroke begins on once the pointer travels, and the click that ends the stroke toggles nothing', async () => {
    selectKey(0);
    render(BodyPanel);
    await pressOn('Front', 4);
    await moveTo(102, 101);
    expect(dot('Front', 4)).toHaveAttribute('title', '0%');
    await moveTo(106, 100);
    expect(dot('Front', 4)).toHaveAttribute('title', '80%');
    await fireEvent.mouseUp(dot('Front', 4));
    await clickOn('Front', 4);
    expect(commands.names()).toEqual(['samples/updateKey']);
    expect(keyVolumes()[4]).toBe(80);
  });

  it('paints the first dot of a stroke that enters another, and keeps it painted when the stroke comes back to it', async () => {
    selectKey(0);
    render(BodyPanel);
    await pressOn('Front', 4);
    await fireEvent.mouseEnter(hit('Front', 1));
    await fireEvent.mouseEnter(hit('Front', 4));
    await fireEvent.mouseUp(dot('Front', 4));
    await clickOn('Front', 4);
    expect(commands.names()).toEqual(['samples/updateKey']);
    expect([keyVolumes()[1], keyVolumes()[4]]).toEqual([80, 80]);
  });

  it('toggles a dot pressed and released without moving, once: set on the first click, cleared on the second', async () => {
    selectKey(0);
    render(BodyPanel);
    for (const expected of [80, 0]) {
      await pressOn('Front', 4);
      await fireEvent.mouseUp(dot('Front', 4));
      await clickOn('Front', 4);
      expect(keyVolumes()[4]).toBe(expected);
    }
    expect(commands.names()).toEqual(['samples/updateKey', 'samples/updateKey']);
    // After a stroke, a click from the keyboard (no press) still toggles.
    await pressOn('Front', 0);
    await moveTo(140, 100);
    await fireEvent.mouseUp(document.body);
    await fireEvent.click(dot('Front', 4), { detail: 0 });
    expect(keyVolumes()[4]).toBe(80);
  });

  it('changes nothing on a key of a locked track, by click or by stroke', async () => {
    selectKey(0, true);
    render(BodyPanel);
    await fireEvent.click(dot('Front', 4));
    await stroke('Front', [0, 1]);
    await fireEvent.mouseUp(document.body);
    expect(commands.names()).toEqual([]);
    expect(dot('Front', 0)).toHaveAttribute('title', '0%');
  });

  it('steps the intensity with the wheel, one undo entry a step, and not while erasing', async () => {
    seedDocument({ volume: 95 });
    render(BodyPanel);
    await fireEvent.wheel(panel(), { deltaY: -100 });
    expect(get(volume)).toBe(100);
    tracker().stores.get('volume')!.set(5);
    await fireEvent.wheel(panel(), { deltaY: 100 });
    expect(get(volume)).toBe(0);
    brushMode.set(BrushMode.Substract);
    await fireEvent.wheel(panel(), { deltaY: -100 });
    expect(get(volume)).toBe(0);
    expect(commands.names()).toEqual(['volume/setVolume', 'volume/setVolume']);
  });
});
