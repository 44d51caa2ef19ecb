import { describe, expect, it } from 'vitest';
import { actuatorColor, actuatorValueAt, dotBackground, GREY, keyLocked, type BodyScene } from '$lib/editor/body/values';
import { DOTS_BOX, frameSides, selectedViewZones, squareSide, toggleView, VIEW_ORDER, viewDots } from '$lib/editor/body/views';
import { brushCursorAt, clickedVolumes, paintChanged, wheelIntensity } from '$lib/editor/body/paint';
import { uniformVolumes } from '$lib/model/actuators';
import { BrushMode, SelectionType } from '$lib/model/enums';
import type { SampleKey } from '$lib/model/types';
import { soundingIndex, sounds } from '$lib/editor/body/sounding';
import { key, row, sample } from '../model/fixtures';

/** A key whose actuator i holds base + i. */
function ramp(timestamp: number, base: number, id?: string): SampleKey {
  return { ...key(timestamp, 0, id), volumes: uniformVolumes(0).map((v) => ({ ...v, volume: base + v.index })) };
}

const rows = [row(0, { color: 'bg-[#e92561]' }), row(1, { color: 'bg-[#08b4e1]' })];

describe('actuatorValueAt', () => {
  // Speed 2: sample time 1 lies at timeline 0.5 s after the origin.
  const s = sample({ id: 'a', origin: 1, speed: 2, duration: 4, keys: [ramp(2, 60, 'k2'), ramp(0, 20, 'k0')] });
  const scene: BodyScene = { selection: undefined, samples: [s], rows };

  it('interpolates in sample time between the keys around the time', () => {
    // t = 1.5: sample time 1, half way from 0 to 2.
    expect(actuatorValueAt(0, 1.5, scene)).toBe(40);
    expect(actuatorValueAt(7, 1.5, scene)).toBe(47);
  });

  it('on a key time shows the key before it, or the one after when there is none before', () => {
    const two = sample({ ...s, keys: [ramp(0, 10), ramp(1, 70)] });
    expect(actuatorValueAt(0, 1.5, { ...scene, samples: [two] })).toBe(10);
    // Between the keys on either side of it, not its own value.
    const three = sample({ ...s, keys: [ramp(0, 10), ramp(1, 70), ramp(2, 90)] });
    expect(actuatorValueAt(0, 1.5, { ...scene, samples: [three] })).toBe(50);
    expect(actuatorValueAt(0, 1, scene)).toBe(60);
    expect(actuatorValueAt(0, 3, scene)).toBe(60);
  });

  it('is 0 where no sample of the shown track sounds, or without rows', () => {
    expect(actuatorValueAt(0, 0.5, scene)).toBe(0);
    expect(actuatorValueAt(0, 3.1, scene)).toBe(0);
    expect(actuatorValueAt(0, 1.5, { ...scene, rows: [] })).toBe(0);
    expect(actuatorValueAt(0, 50, { ...scene, samples: [{ ...s, repeatCount: 0 }] })).toBe(60);
  });

  it('shows the track the selection names', () => {
    const other = sample({ id: 'b', track: 1, origin: 0, duration: 10, keys: [ramp(0, 5)] });
    const both = [s, other];
    const cases: [BodyScene['selection'], number][] = [
      [undefined, 40],
      [{ type: SelectionType.Track, selection: rows[1] }, 5],
      [{ type: SelectionType.Waypoint, selection: [{ id: 'w', timestamp: 0, volume: 1, sample: 'b' }] }, 5],
      // Among the selected samples the lowest track that sounds at the time wins.
      [{ type: SelectionType.Sample, selection: [other, s] }, 40],
      [{ type: SelectionType.Sample, selection: [other, { ...s, origin: 9 }] }, 5],
      [{ type: SelectionType.Sample, selection: [] }, 40],
    ];
    for (const [selection, expected] of cases) expect(actuatorValueAt(0, 1.5, { ...scene, samples: both, selection })).toBe(expected);
  });

  it('with a key of the sounding sample selected shows that key', () => {
    const k = s.keys[0];
    const selection = { type: SelectionType.Keyframe as const, selection: { ...k, sample: 'a' } };
    expect(actuatorValueAt(3, 1.5, { ...scene, selection })).toBe(63);
    const edited = { ...k, sample: 'a', volumes: uniformVolumes(7) };
    expect(actuatorValueAt(3, 1.5, { ...scene, selection, key: edited })).toBe(7);
  });
});

describe('the samples by track and time', () => {
  // Overlapping samples (the first in the list wins), a loop, one reversed in the list, an
  // empty track and samples that end exactly where the next starts.
  const list = [
    sample({ id: 'late', track: 0, origin: 4, duration: 2, keys: [ramp(0, 30)] }),
    sample({ id: 'early', track: 0, origin: 0, duration: 2, keys: [ramp(0, 10), ramp(1, 20)] }),
    sample({ id: 'over', track: 0, origin: 1, duration: 4, keys: [ramp(0, 50)] }),
    sample({ id: 'loop', track: 1, origin: 3, repeatCount: 0, duration: 1, keys: [ramp(0.5, 70)] }),
    sample({ id: 'fast', track: 1, origin: 0, speed: 4, duration: 4, keys: [ramp(0, 5), ramp(4, 45)] }),
    sample({ id: 'touch', track: 1, origin: 1, duration: 2, keys: [ramp(1, 90)] }),
  ];
  const index = soundingIndex(list);

  it('finds the sample every position would find scanning the list', () => {
    for (const track of [0, 1, 2, undefined]) {
      for (let t = -1; t <= 40; t += 0.125) {
        const scanned = list.find((s) => s.track === track && sounds(s, t));
        expect(index.soundingAt(track, t)?.id, `track ${track} at ${t}`).toBe(scanned?.id);
      }
    }
  });
});

describe('actuatorColor', () => {
  const a = sample({ id: 'a', track: 1 });
  it('is grey for 0 and else the colour of the row in view', () => {
    const base: BodyScene = { selection: undefined, samples: [a], rows };
    expect(actuatorColor(0, base)).toEqual(GREY);
    expect(actuatorColor(10, base)).toEqual({ r: 0xe9, g: 0x25, b: 0x61 });
    const keySel: BodyScene = { ...base, selection: { type: SelectionType.Keyframe, selection: { ...a.keys[0], sample: 'a' } } };
    expect(actuatorColor(10, keySel)).toEqual({ r: 0x08, g: 0xb4, b: 0xe1 });
    expect(actuatorColor(10, { ...base, selection: { type: SelectionType.Track, selection: row(5) } })).toEqual(GREY);
    expect(actuatorColor(10, { ...base, rows: [] })).toEqual(GREY);
  });

  it('is opaque for 0 and as opaque as the rounded percentage otherwise', () => {
    const base: BodyScene = { selection: undefined, samples: [a], rows };
    expect(dotBackground(0, base)).toBe('rgba(114, 114, 114, 1)');
    expect(dotBackground(49.6, base)).toBe('rgba(233, 37, 97, 0.5)');
  });
});

describe('the panel key', () => {
  it('is locked when its row is', () => {
    const a = sample({ id: 'a', keys: [key(0, 1, 'x')] });
    const found = { ...a.keys[0], sample: 'a' };
    expect(keyLocked(found, [a], [row(0, { lock: true })])).toBe(true);
    expect(keyLocked(found, [a], [row(0)])).toBe(false);
  });
});

describe('the body views', () => {
  it('places actuator 4 at x 70 in the front view and at 100 - 45.53 in the left view', () => {
    expect(viewDots('Front').find((d) => d.index === 4)).toEqual({ index: 4, left: 70, top: 58.56 });
    expect(viewDots('Left').find((d) => d.index === 4)?.left).toBeCloseTo(54.47, 10);
    expect(viewDots('Right').find((d) => d.index === 11)?.left).toBe(45.53);
    expect(viewDots('Back').map((d) => d.index)).toEqual([3, 5, 6, 7, 8, 9, 12, 13]);
  });

  it('hold every dot of every view, border and all, inside the box around the dots', () => {
    const half = 6.5 / 2 + 0.5;
    for (const { left, top } of VIEW_ORDER.flatMap(viewDots)) {
      expect(left - half).toBeGreaterThanOrEqual(DOTS_BOX.left);
      expect(left + half).toBeLessThanOrEqual(DOTS_BOX.left + DOTS_BOX.width);
      expect(top - half).toBeGreaterThanOrEqual(DOTS_BOX.top);
      expect(top + half).toBeLessThanOrEqual(DOTS_BOX.top + DOTS_BOX.height);
    }
  });

  it('toggles a view, and deselecting the only one selects all four in the order Back, Front, Left, Right', () => {
    expect(toggleView(['Left', 'Front'], 'Front')).toEqual(['Left']);
    expect(toggleView(['Left'], 'Back')).toEqual(['Left', 'Back']);
    expect(toggleView(['Right'], 'Right')).toEqual(['Back', 'Front', 'Left', 'Right']);
  });

  it('frames selected views open towards selected neighbours, without wrapping', () => {
    const views = ['Left', 'Front', 'Back'] as const;
    expect(frameSides([...views], 'Left')).toEqual({ top: true, bottom: true, left: true, right: false });
    expect(frameSides([...views], 'Front')).toEqual({ top: true, bottom: true, left: false, right: true });
    expect(frameSides([...views], 'Back')).toEqual({ top: true, bottom: true, left: true, right: true });
    expect(frameSides([...views], 'Right')).toBeUndefined();
  });

  it('acts on the union of the selected zones, each actuator once', () => {
    expect(selectedViewZones(['Left', 'Front', 'Right', 'Back']).sort((a, b) => a - b)).toEqual([...Array(20).keys()]);
    expect(selectedViewZones(['Back', 'Left'])).toEqual([3, 5, 6, 7, 8, 9, 12, 13, 0, 1, 2, 4, 16, 19]);
  });

  it('sizes the drawing square by the height less the label, or by the width when narrower', () => {
    expect(squareSide(300, 200, 16)).toBe(178);
    expect(squareSide(150, 200, 16)).toBe(150);
  });
});

describe('the brush', () => {
  it('toggles a clicked actuator by mode and leaves the others as they are', () => {
    const volumes = uniformVolumes(0).map((v) => ({ ...v, volume: v.index === 2 ? 30 : 0 }));
    expect(clickedVolumes(volumes, 2, BrushMode.Union, 80)[2].volume).toBe(0);
    expect(clickedVolumes(volumes, 3, BrushMode.Union, 80)[3].volume).toBe(80);
    expect(clickedVolumes(volumes, 3, BrushMode.Substract, 80)[3].volume).toBe(0);
    expect(clickedVolumes(volumes, 3, BrushMode.Union, 80)[2].volume).toBe(30);
  });

  it('steps the intensity by 10 within 0..100, and not while erasing', () => {
    expect(wheelIntensity(95, -1, BrushMode.Union)).toBe(100);
    expect(wheelIntensity(5, 3, BrushMode.Union)).toBe(0);
    expect(wheelIntensity(50, -1, BrushMode.Substract)).toBeUndefined();
  });

  it('compares painted copies position by position', () => {
    const v = uniformVolumes(10);
    expect(paintChanged(v.map((x) => ({ ...x })), v)).toBe(false);
    expect(paintChanged(v.map((x, i) => ({ ...x, volume: i === 19 ? 11 : 10 })), v)).toBe(true);
  });

  it('keeps the brush cursor inside the panel horizontally only', () => {
    const panel = { left: 100, top: 50, width: 400 };
    expect(brushCursorAt({ x: 110, y: 60 }, panel, 64)).toEqual({ x: 0, y: -22 });
    expect(brushCursorAt({ x: 600, y: 300 }, panel, 64)).toEqual({ x: 336, y: 218 });
    expect(brushCursorAt({ x: 300, y: 200 }, panel, 64)).toEqual({ x: 168, y: 118 });
  });
});
