import { describe, expect, it, vi } from 'vitest';
import { actuators, backZone, frontZone, leftZone, rightZone } from '$lib/model/actuators';
import { hexToHsl, hexToRgb } from '$lib/model/color';
import { copySample } from '$lib/model/copy';
import { debounce } from '$lib/model/debounce';
import { formatTime } from '$lib/model/format';
import { createIdMaker, ID_ALPHABET, IDS_PER_DRAW, newId } from '$lib/model/ids';
import { basePalette, colorOf, drawRotation, isPaletteColor, paletteAfter, paletteAt, rotatePalette } from '$lib/model/palette';
import { absoluteKeyTime, effectiveStop, playingLength, sampleEnd } from '$lib/model/sampleTime';
import { volumeToAmplitude, volumeToDb } from '$lib/model/volume';
import { key, point, sample } from './fixtures';

describe('volume curve', () => {
  it.each([
    [0, 0], [30, 0], [34, 0], [35, 1], [40, 1], [50, 2], [60, 4], [70, 9],
    [75, 13], [80, 20], [90, 45], [95, 67], [99, 92], [100, 100],
  ])('volumeToAmplitude(%d) = %d', (v, a) => expect(volumeToAmplitude(v)).toBe(a));

  it('limits values a loaded file may hold to the 0..100 range before the curve', () => {
    expect(volumeToAmplitude(250)).toBe(100);
    expect(volumeToAmplitude(-5)).toBe(0);
  });

  it('maps a custom range linearly onto -70..0 dB', () => {
    expect(volumeToDb(5, { min: 0, max: 10 })).toBe(-35);
  });
});

describe('formatTime', () => {
  it.each([
    [0, '00:00.00'],
    [61.5, '01:01.50'],
    [0.994, '00:00.99'],
    [9.996, '00:10.00'],
    [59.999, '01:00.00'],
    [3599.999, '60:00.00'],
  ])('formatTime(%d) = %s', (t, text) => expect(formatTime(t)).toBe(text));
});

describe('colours', () => {
  it('reads channels and converts to hue, saturation and lightness', () => {
    expect(hexToRgb('#08b4e1')).toEqual({ r: 8, g: 180, b: 225 });
    expect(hexToHsl('#fff')).toEqual({ h: 0, s: 0, l: 100 });
    expect(hexToHsl('#ff0000')).toEqual({ h: 0, s: 100, l: 50 });
    expect(hexToHsl('#ff00ff')).toEqual({ h: 300, s: 100, l: 50 });
    expect(hexToHsl('#e92561')).toEqual({ h: 342, s: 81.7, l: 52.9 });
    expect(hexToHsl('#12345')).toEqual({ h: 0, s: 0, l: 0 });
  });
});

describe('palette', () => {
  it('rotates left by k, with 0 and 7 keeping the base order', () => {
    expect(rotatePalette(0)).toEqual(basePalette);
    expect(rotatePalette(7)).toEqual(basePalette);
    expect(rotatePalette(2)[0]).toBe('bg-[#ffb000]');
    expect(rotatePalette(2)[6]).toBe('bg-[#fe6100]');
  });

  it('draws round(random × 7)', () => {
    expect(drawRotation(() => 0.07)).toBe(0);
    expect(drawRotation(() => 0.08)).toBe(1);
    expect(drawRotation(() => 0.999)).toBe(7);
  });

  it('indexes negative ids, finds the next colour and strips the class', () => {
    expect(paletteAt(basePalette, -1)).toBe(basePalette[6]);
    expect(paletteAt(basePalette, 9)).toBe(basePalette[2]);
    expect(paletteAfter(basePalette, basePalette[6])).toBe(basePalette[0]);
    expect(paletteAfter(basePalette, 'bg-[#000000]')).toBe(basePalette[0]);
    expect(colorOf('bg-[#08b4e1]')).toBe('#08b4e1');
  });

  it('takes only the form bg-[#rrggbb] as a colour class', () => {
    for (const c of [...basePalette, 'bg-[#08B4E1]']) expect(isPaletteColor(c)).toBe(true);
    for (const c of ['fixed inset-0 z-50 bg-red-500', 'hidden', 'bg-[#08b4e1] hidden', ' bg-[#08b4e1]', 'bg-[#08b4e]',
      'bg-[#08b4e1]\n', 'bg-[#gggggg]', '', null, undefined, 7]) expect(isPaletteColor(c)).toBe(false);
  });
});

describe('actuators', () => {
  it('has 20 actuators, each in exactly one of front/back and one of left/right', () => {
    expect(actuators.map((a) => a.index)).toEqual([...Array(20).keys()]);
    expect(actuators[4].position).toEqual({ x: 70, y: 58.56, z: 45.53 });
    for (let i = 0; i < 20; i++) {
      expect(Number(frontZone.includes(i)) + Number(backZone.includes(i))).toBe(1);
      expect(Number(leftZone.includes(i)) + Number(rightZone.includes(i))).toBe(1);
    }
  });
});

describe('sample time', () => {
  it('treats stopCrop 0 as the full duration and a loop as ending at its origin', () => {
    expect(effectiveStop(2, 0)).toBe(2);
    expect(effectiveStop(2, 1.5)).toBe(1.5);
    const s = sample({ origin: 1, duration: 2, startCrop: 0.5, stopCrop: 1.5, repeatCount: 3, speed: 2 });
    expect(playingLength(s)).toBe(1.5);
    expect(sampleEnd(s)).toBe(2.5);
    const loop = sample({ origin: 4, repeatCount: 0 });
    expect(playingLength(loop)).toBe(0);
    expect(sampleEnd(loop)).toBe(4);
    expect(absoluteKeyTime({ timestamp: 1, sample: s })).toBe(1.5);
    expect(absoluteKeyTime({ timestamp: 1 })).toBe(1);
  });

  it('copies samples deeply', () => {
    const s = sample({ keys: [key(0)], waypoints: [point(0.5)] });
    const c = copySample(s);
    expect(c).toEqual(s);
    expect(c.keys[0]).not.toBe(s.keys[0]);
    expect(c.keys[0].volumes[3]).not.toBe(s.keys[0].volumes[3]);
    expect(c.waypoints[0]).not.toBe(s.waypoints[0]);
  });
});

describe('identifiers', () => {
  it('are 21 characters of the alphabet, in its order of byte values', () => {
    expect(ID_ALPHABET).toHaveLength(64);
    expect(ID_ALPHABET.slice(0, 12)).toBe('0123456789ab');
    expect(ID_ALPHABET.slice(36, 38)).toBe('AB');
    expect(ID_ALPHABET.slice(62)).toBe('_-');
    const bytes = Array.from({ length: 21 }, (_, i) => (i * 13 + 200) % 256);
    const spy = vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(a: T): T => {
      (a as unknown as Uint8Array).set(bytes);
      return a;
    });
    try {
      // Each character is its byte's low 6 bits looked up in the alphabet.
      const sorted = (t: string) => [...t].sort().join('');
      expect(sorted(createIdMaker()())).toBe(sorted(bytes.map((b) => ID_ALPHABET[b & 63]).join('')));
    } finally {
      spy.mockRestore();
    }
    expect(newId()).toMatch(/^[0-9a-zA-Z_-]{21}$/);
  });

  it('draw the bytes of many at once, and no byte serves two identifiers', () => {
    // A source that counts its calls and numbers its bytes, so that ids sharing a byte would show.
    let next = 0;
    const draws: number[] = [];
    const make = createIdMaker((b) => {
      draws.push(b.length);
      for (let i = 0; i < b.length; i++) b[i] = next++ % 64;
      return b;
    }, 4);
    const ids = Array.from({ length: 9 }, make);
    expect(draws).toEqual([84, 84, 84]);
    // Byte k of the stream gives character k % 64: each id is the next 21 bytes, none used twice.
    const expected = Array.from({ length: 9 }, (_, n) =>
      Array.from({ length: 21 }, (_, j) => ID_ALPHABET[(n * 21 + j) % 64]).join(''),
    );
    expect(ids).toEqual(expected);
  });

  it('stay unique and use the whole alphabet over many made in bulk', () => {
    const make = createIdMaker();
    const ids = Array.from({ length: 3 * IDS_PER_DRAW + 5 }, make);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.every((id) => /^[0-9a-zA-Z_-]{21}$/.test(id))).toBe(true);
    expect(new Set(ids.join('')).size).toBe(64);
  });
});

describe('debounce', () => {
  it('calls once with the last arguments after the delay', () => {
    vi.useFakeTimers();
    const f = vi.fn();
    const d = debounce(f, 100);
    d(1);
    vi.advanceTimersByTime(60);
    d(2);
    vi.advanceTimersByTime(99);
    expect(f).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(f).toHaveBeenCalledExactlyOnceWith(2);
    vi.useRealTimers();
  });

  it('makes a waiting call at once on flush, and none after a cancel', () => {
    vi.useFakeTimers();
    const f = vi.fn();
    const d = debounce(f, 100);
    d.flush();
    d(1);
    d(2);
    d.flush();
    expect(f).toHaveBeenCalledExactlyOnceWith(2);
    vi.advanceTimersByTime(200);
    d.flush();
    d(3);
    d.cancel();
    vi.advanceTimersByTime(200);
    d.flush();
    expect(f).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });
});
