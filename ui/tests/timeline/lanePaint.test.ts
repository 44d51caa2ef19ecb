import { beforeEach, describe, expect, it } from 'vitest';
import { blockBox } from '$lib/timeline/scene/blocks';
import { blockAt, visibleRows } from '$lib/timeline/pointer/laneHits';
import { NO_SPAN } from '$lib/timeline/paint/frames';
import { forgetInks, forgetStamps, laneInk, paintLane, type LaneBlock, type LanePicture } from '$lib/timeline/paint/lanePaint';
import { forgetMovingPictures } from '$lib/timeline/paint/moving';
import { forgetTiles } from '$lib/timeline/paint/tiles';
import { point, row, sample } from '../model/fixtures';
import { painted } from './session';

// 1000 px show 5 s; rows repeat every 96 px at 16 px a rem.
const view = { start: 0, end: 5, width: 1000 };
const REM = 16;

function laneOf(samples: ReturnType<typeof sample>[]): LaneBlock[] {
  return samples.map((s) => ({ sample: s, box: blockBox(s, view), selected: false }));
}

function paint(blocks: LaneBlock[], values?: number[]) {
  painted.length = 0;
  const ctx = document.createElement('canvas').getContext('2d')!;
  paintLane(ctx, { view, rem: REM, color: 'bg-[#e92561]', blocks, valuesOf: () => values, ratio: 1 });
  return painted;
}

beforeEach(() => {
  forgetTiles();
  forgetInks();
  forgetStamps();
  forgetMovingPictures();
});

describe('the lane painting', () => {
  it('draws the envelope line of a block of any width, even a pixel wide', () => {
    // 0.005 s is 1 px; its points lie flat at 50 %, so the line runs at y = 20 + 35.
    const calls = paint(laneOf([sample({ origin: 1, duration: 0.005, waypoints: [point(0, 50), point(0.005, 50)] })]));
    const lines = calls.filter((c) => c.name === 'lineTo').map((c) => c.args);
    expect(lines.length).toBeGreaterThanOrEqual(3);
    expect(lines.every(([x, y]) => (x as number) >= 200 && (x as number) <= 201 && y === 55)).toBe(true);
  });

  it('paints the envelope points of blocks wider than a rem only', () => {
    // 1 s is 200 px: the point at 0.5 s and 25 % lies at x = 100 + 100, y = 20 + 70 * 0.75.
    const arcs = (blocks: LaneBlock[]) => paint(blocks).filter((c) => c.name === 'arc').map((c) => c.args.slice(0, 3));
    expect(arcs(laneOf([sample({ origin: 0.5, duration: 1, waypoints: [point(0.5, 25)] })]))).toEqual([[200, 72.5, 4]]);
    expect(arcs(laneOf([sample({ origin: 1, duration: 0.05, waypoints: [point(0, 50)] })]))).toEqual([]);
  });

  it('writes the name of every block wider than twice its inset, and lays only the repetitions that meet the block', () => {
    const names = (calls: typeof painted) => calls.filter((c) => c.name === 'fillText').map((c) => c.args[0]);
    // 8 px is twice the inset at 16 px a rem: 0.04 s is 8 px, 0.045 s 9 px.
    const lane = laneOf([sample({ id: 'a', name: 'Spark', duration: 1 }), sample({ id: 'b', name: 'Dot', origin: 2, duration: 0.04 }), sample({ id: 'c', name: 'Dash', origin: 3, duration: 0.045 })]);
    expect(names(paint(lane))).toEqual(['Spark', 'Dash']);
    // A loop started 100 s before the view: 1 s repetitions, of which the 5 s in view meet 5 or 6.
    const calls = paint(laneOf([sample({ origin: -100, duration: 1, repeatCount: 0 })]), Array(2000).fill(128));
    const laid = calls.filter((c) => c.name === 'drawImage').length;
    expect(laid).toBeGreaterThanOrEqual(5);
    expect(laid).toBeLessThanOrEqual(6);
  });
});

describe('the lane painting while the view moves', () => {
  it('fills the bands and the points and strokes the lines of at most the given number of blocks in one path, each layer in the blocks\' order', () => {
    // Five blocks 100 px wide, 100 px apart, each with two points, their names all different.
    const lane = laneOf([0, 1, 2, 3, 4].map((t) => sample({ id: `b${t}`, name: `n${t}`, origin: t, duration: 0.5, waypoints: [point(0, 100), point(0.25, 50)] })));
    const layers = (blocksPerPath?: number) => {
      painted.length = 0;
      paintLane(document.createElement('canvas').getContext('2d')!, { view, rem: REM, color: 'bg-[#e92561]', blocks: lane, valuesOf: () => undefined, ratio: 1, blocksPerPath });
      // Each path as the count of its rects, lines or arcs, with how it was drawn.
      const paths: string[] = [];
      let shapes = 0;
      for (const c of painted) {
        if (c.name === 'beginPath') shapes = 0;
        else if (['rect', 'moveTo', 'arc'].includes(c.name)) shapes += c.name === 'moveTo' ? 0.5 : c.name === 'arc' ? 0.5 : 1;
        else if (c.name === 'fill' || c.name === 'stroke') paths.push(`${c.name} ${shapes}`);
      }
      return paths;
    };
    // Without a bound, one path a layer: five bands, the lines (two moves a block: the flat start and the slope, no clip),
    // the ten points (a move and an arc each).
    const whole = layers();
    expect(whole).toHaveLength(3);
    expect(whole[0]).toBe('fill 5');
    expect(whole[2]).toBe('fill 10');
    const bounded = layers(2);
    expect(bounded.filter((p) => p.startsWith('fill')).slice(0, 3)).toEqual(['fill 2', 'fill 2', 'fill 1']);
    expect(bounded.filter((p) => p.startsWith('stroke'))).toHaveLength(3);
    expect(bounded.slice(-3)).toEqual(['fill 4', 'fill 4', 'fill 2']);
  });

  // The ink of a name 40 px long, 4 px above and below its middle.
  const measured = { width: 40, actualBoundingBoxLeft: 0, actualBoundingBoxRight: 40, actualBoundingBoxAscent: 4, actualBoundingBoxDescent: 4 };
  function paintMoving(blocks: LaneBlock[], moving: boolean, values?: number[]) {
    painted.length = 0;
    const ctx = document.createElement('canvas').getContext('2d')!;
    (ctx as unknown as { measureText: () => unknown }).measureText = () => measured;
    paintLane(ctx, { view, rem: REM, color: 'bg-[#e92561]', blocks, valuesOf: () => values, ratio: 1, blocksPerPath: moving ? 8 : undefined, moving });
    return painted.slice();
  }
  const count = (calls: typeof painted, name: string) => calls.filter((c) => c.name === name).length;

  it('lays the names and the points as pictures made once and cuts repetitions to their block, and writes, fills and clips again at rest', () => {
    const lane = laneOf([
      // 200 px with two points, the second at x = 200 + 100 and y = 20 + 70 * 0.75 = 72.5.
      sample({ id: 'a', name: 'Spark', origin: 1, signalIndex: 1, duration: 1, waypoints: [point(0, 100), point(0.5, 25)] }),
      // Three repetitions of 33.6 px: tiles 34 px wide reach a pixel past the block's 101.
      sample({ id: 'b', name: 'Tick', origin: 2, signalIndex: 2, duration: 0.168, repeatCount: 3 }),
      // 20 px: the name's 40 px reach past the block's band, 600 to 620.
      sample({ id: 'c', name: 'Dot', origin: 3, signalIndex: 3, duration: 0.1 }),
    ]);
    const values = Array(2000).fill(128);
    paintMoving(lane, true, values);
    // Once made, the pictures are laid: nothing is written, filled as a circle or clipped.
    const moving = paintMoving(lane, true, values);
    expect(['fillText', 'arc', 'clip'].map((name) => count(moving, name))).toEqual([0, 0, 0]);
    const laid = moving.filter((c) => c.name === 'drawImage').map((c) => c.args.slice(1));
    // The narrow block's name, its picture 1 px left of and 5 px above where it is written (604, 8), cut at the band's edge.
    expect(laid).toContainEqual([0, 0, 17, 10, 603, 3, 17, 10]);
    // The second point, its picture 10 px square, centred on the whole pixel nearest to it.
    expect(laid).toContainEqual([295, 68, 10, 10]);
    // The last repetition, cut to the block's right edge at 501.
    expect(laid).toContainEqual([0, 0, 33, 70, 468, 20, 33, 70]);
    // At rest, as before the view moved: three names written, the two points filled, the repetitions and the narrow name clipped.
    const rest = paintMoving(lane, false, values);
    expect(['fillText', 'arc', 'clip'].map((name) => count(rest, name))).toEqual([3, 2, 2]);
  });

  it('lays a block\'s tile kept at another width, scaled, rather than paint one, and paints its own once the view rests', () => {
    // One signal, its values walked into a tile's columns (a lineTo each) only when a tile is painted.
    const values = Array(2000).fill(128);
    const block = (v: typeof view, s = sample({ id: 'a', name: 'A', origin: 1, duration: 1, signalIndex: 7 })) => [{ sample: s, box: blockBox(s, v), selected: false }];
    const walked = (calls: typeof painted) => count(calls, 'lineTo');
    const tiles = (calls: typeof painted) => calls.filter((c) => c.name === 'drawImage').map((c) => [(c.args[0] as HTMLCanvasElement).width, ...c.args.slice(1)]);
    const smoothing: unknown[] = [];
    const paintAt = (v: typeof view, moving: boolean, blocks = block(v)) => {
      painted.length = 0;
      const ctx = document.createElement('canvas').getContext('2d')!;
      paintLane(ctx, { view: v, rem: REM, color: 'bg-[#e92561]', blocks, valuesOf: () => values, ratio: 1, moving });
      smoothing.push(ctx.imageSmoothingEnabled);
      return painted.slice();
    };
    // At rest: a tile of 200 px for the block's 200.
    expect(tiles(paintAt(view, false))).toEqual([[200, 200, 20, 200, 70]]);
    // Zoomed in twice while the view moves: the 200 px tile laid over the block's 400, no tile painted.
    const zoomed = { start: 0, end: 2.5, width: 1000 };
    const moving = paintAt(zoomed, true);
    expect(tiles(moving)).toEqual([[200, 0, 0, 200, 70, 400, 20, 400, 70]]);
    expect(walked(moving)).toBe(0);
    // A block of other values gets a tile of its own, as before.
    expect(tiles(paintAt(zoomed, true, block(zoomed, sample({ id: 'b', name: 'B', origin: 1, duration: 1, signalIndex: 8 }))))).toEqual([[400, 0, 0, 400, 70, 400, 20, 400, 70]]);
    // At rest, its own tile of 400 px; kept, it is laid again while the view moves.
    const rest = paintAt(zoomed, false);
    expect(tiles(rest)).toEqual([[400, 400, 20, 400, 70]]);
    expect(walked(rest)).toBeGreaterThan(0);
    expect(tiles(paintAt(zoomed, true))).toEqual([[400, 0, 0, 400, 70, 400, 20, 400, 70]]);
    // The narrower tile is widened without smoothing, which the lane has again afterwards.
    expect(smoothing[1]).toBe(true);
  });

  it('keeps for the blocks that look alike the picture they show at rest, their names written', () => {
    const like = [1, 2, 3].map((t) => sample({ id: `s${t}`, name: 'Pulse', origin: t, duration: 0.5, waypoints: [point(0, 100)] }));
    // The name's ink measured first, as the shared picture's context then finds it.
    paintMoving(laneOf([sample({ name: 'Pulse', origin: 0, duration: 0.25 })]), false);
    const moving = paintMoving(laneOf(like), true, Array(1000).fill(128));
    // Written once, on the blocks' shared picture, where the first block's name lies (204, 8).
    expect(moving.filter((c) => c.name === 'fillText').map((c) => c.args)).toEqual([['Pulse', 204, 8]]);
    expect(count(paintMoving(laneOf([sample({ id: 's4', name: 'Pulse', origin: 4, duration: 0.5, waypoints: [point(0, 100)] })]), false, Array(1000).fill(128)), 'fillText')).toBe(0);
  });
});

describe('clips in the lane painting', () => {
  const clips = (calls: typeof painted) => calls.filter((c) => c.name === 'clip').length;
  const ink = (right: number) => ({ width: right, actualBoundingBoxLeft: 0, actualBoundingBoxRight: right, actualBoundingBoxAscent: 4, actualBoundingBoxDescent: 4 });

  function paintWith(blocks: LaneBlock[], values: number[] | undefined, measured: ReturnType<typeof ink> | { width: number }, ratio = 1) {
    painted.length = 0;
    const ctx = document.createElement('canvas').getContext('2d')!;
    (ctx as unknown as { measureText: () => unknown }).measureText = () => measured;
    paintLane(ctx, { view, rem: REM, color: 'bg-[#e92561]', blocks, valuesOf: () => values, ratio });
    return painted;
  }

  it.each([
    // A 1 s block is 200 px wide; its one repetition fills it exactly.
    ['a repetition that fills its block', sample({ name: 'A', origin: 1, duration: 1 }), ink(40), 1, 0],
    ['a block without values yet', sample({ name: 'A', origin: 1, duration: 1 }), ink(40), 1, 0],
    ['a name wider than its block', sample({ name: 'A', origin: 1, duration: 0.1 }), ink(40), 1, 1],
    ['a name the context cannot measure the ink of', sample({ name: 'A', origin: 1, duration: 1 }), { width: 40 }, 1, 1],
    ['a loop whose first repetition began left of the view', sample({ name: 'A', origin: -0.5, duration: 1, repeatCount: 0 }), ink(40), 1, 1],
    ['a block off whole device pixels', sample({ name: 'A', origin: 1, duration: 1 }), ink(40), 1.25, 1],
  ])('%s', (what, s, measured, ratio, expected) => {
    const values = what.includes('without values') ? undefined : Array(2000).fill(128);
    expect(clips(paintWith(laneOf([s]), values, measured, ratio))).toBe(expected);
  });

  it('lays one tile for every block of the same signal, painted once', () => {
    // Three names: no two blocks look alike, so each is painted on the lane.
    const lane = laneOf(['A', 'B', 'C'].map((name, t) => sample({ id: name, name, origin: t + 1, duration: 0.5 })));
    const tiles = paintWith(lane, Array(1000).fill(128), ink(10)).filter((c) => c.name === 'drawImage').map((c) => c.args[0]);
    expect(tiles).toHaveLength(3);
    expect(new Set(tiles).size).toBe(1);
  });
});

describe('blocks that look alike', () => {
  const values = Array(1000).fill(128);
  const laid = (calls: typeof painted) => calls.filter((c) => c.name === 'drawImage');
  const like = (origins: number[], extra: Partial<Parameters<typeof sample>[0]> = {}) =>
    origins.map((t) => sample({ id: `s${t}`, name: 'Pulse', origin: t, duration: 0.5, waypoints: [point(0, 100), point(0.4, 50)], ...extra }));

  it('are painted once, as one picture laid at each block, with every envelope point over all the pictures', () => {
    const calls = paint(laneOf(like([1, 2, 3])), values);
    expect(calls.filter((c) => c.name === 'fillText')).toHaveLength(1);
    // A point at a block's edge reaches into the next block: the points come after every picture.
    const arcs = calls.flatMap((c, i) => (c.name === 'arc' ? [i] : []));
    expect(arcs).toHaveLength(6);
    expect(Math.min(...arcs)).toBeGreaterThan(calls.findLastIndex((c) => c.name === 'drawImage'));
    // 1 s is 200 px; the picture starts 8 px left of and above the block (its tile is laid once, at y 20 in it).
    expect(laid(calls).filter((c) => c.args[2] === 20)).toHaveLength(1);
    const stamps = laid(calls).filter((c) => c.args[2] === -8);
    expect(stamps.map((c) => c.args.slice(1, 3))).toEqual([[192, -8], [392, -8], [592, -8]]);
    expect(new Set(stamps.map((c) => c.args[0])).size).toBe(1);
    // A later paint at the same scale lays the picture kept, even for a block alone.
    expect(paint(laneOf(like([4])), values).filter((c) => c.name === 'fillText')).toHaveLength(0);
  });

  // Each case changes one input of a block's picture between two paints: the second paints a
  // picture afresh (its name written again) instead of laying the one kept.
  const zoomed = { start: 0, end: 4, width: 1000 };
  it.each<[string, Partial<LanePicture>, (t: number) => LaneBlock]>([
    ['nothing', {}, (t) => ({ ...laneOf(like([t]))[0], selected: false })],
    ['the selection', {}, (t) => ({ ...laneOf(like([t]))[0], selected: true })],
    ['the crop', {}, (t) => laneOf(like([t], { startCrop: 0.1 }))[0]],
    ['the speed', {}, (t) => laneOf(like([t], { speed: 2 }))[0]],
    ['an envelope point', {}, (t) => laneOf(like([t], { waypoints: [point(0, 100), point(0.4, 40)] }))[0]],
    ['the values, once they arrive', { valuesOf: () => values }, (t) => laneOf(like([t]))[0]],
    ['the rem', { rem: 20 }, (t) => laneOf(like([t]))[0]],
    ['the colour', { color: 'bg-[#08b4e1]' }, (t) => laneOf(like([t]))[0]],
    ['the pixel ratio', { ratio: 2 }, (t) => laneOf(like([t]))[0]],
    ['the scale', { view: zoomed }, (t) => ({ sample: like([t])[0], box: blockBox(like([t])[0], zoomed), selected: false })],
  ])('are painted afresh after a change of %s', (what, change, block) => {
    const base = { view, rem: REM, color: 'bg-[#e92561]', valuesOf: () => undefined, ratio: 1 };
    const once = (pic: Omit<LanePicture, 'blocks'>, blocks: LaneBlock[]) => {
      painted.length = 0;
      paintLane(document.createElement('canvas').getContext('2d')!, { ...pic, blocks });
      return painted.filter((c) => c.name === 'fillText').length;
    };
    once(base, [1, 2].map((t) => laneOf(like([t]))[0]));
    expect(once({ ...base, ...change }, [1, 2].map(block))).toBe(what === 'nothing' ? 0 : 1);
  });

  it.each([
    ['cut by the view\'s start', like([-0.25, 1, 2])[0], 0],
    ['cut by the view\'s end', like([4.75, 1, 2])[0], 0],
    ['looping', sample({ id: 'loop', name: 'Pulse', origin: 3, duration: 0.5, repeatCount: 0 }), 0],
  ])('are painted on the lane when one is %s', (_what, odd) => {
    const calls = paint(laneOf([odd, ...like([1, 2])]), values);
    // The two like blocks share one picture; the odd one's name is written on the lane.
    expect(calls.filter((c) => c.name === 'fillText')).toHaveLength(2);
    expect(laid(calls).filter((c) => c.args[2] === -8)).toHaveLength(2);
  });
});

describe('the stretch of a lane its painting inks', () => {
  // Where a call puts ink on the lane, left and right, CSS pixels: fills and the rectangles filled, lines (1 px wide),
  // points and the kept pictures laid (names are written inside a clip of their block).
  function inkOf(calls: typeof painted): [number, number][] {
    return calls.flatMap((c): [number, number][] => {
      const [a, , c2] = c.args as number[];
      if (c.name === 'fillRect' || c.name === 'rect') return [[a, a + c2]];
      if (c.name === 'moveTo' || c.name === 'lineTo') return [[a - 0.5, a + 0.5]];
      if (c.name === 'arc') return [[a - c2, a + c2]];
      if (c.name === 'drawImage' && c.args.length === 5) return [[c.args[1] as number, (c.args[1] as number) + (c.args[3] as number)]];
      return [];
    });
  }
  const pulse = (t: number, extra: Partial<Parameters<typeof sample>[0]> = {}) =>
    sample({ id: `p${t}`, name: 'Pulse', origin: t, duration: 0.5, waypoints: [point(0, 100), point(0.5, 50)], ...extra });

  it.each<[string, LaneBlock[], number]>([
    ['a block with points at both ends', laneOf([pulse(1)]), 1],
    ['a selected block', [{ ...laneOf([pulse(1)])[0], selected: true }], 1],
    ['a block cut by the view\'s start', laneOf([pulse(-0.25)]), 1],
    ['a block cut by the view\'s end', laneOf([pulse(4.75)]), 1],
    ['a loop', laneOf([pulse(3, { repeatCount: 0 })]), 1],
    ['a block whose file puts a point past its end', laneOf([pulse(1, { waypoints: [point(0, 100), point(0.7, 50)] })]), 1],
    ['blocks that look alike, laid as one picture', laneOf([pulse(1, { id: 'a' }), pulse(2, { id: 'b' })]), 1],
    ['blocks apart, off whole device pixels', laneOf([pulse(1.01, { name: 'A' }), pulse(3.3, { name: 'B' })]), 1.25],
  ])('holds all the ink of %s, on whole device pixels', (_what, blocks, ratio) => {
    painted.length = 0;
    const pic = { view, rem: REM, color: 'bg-[#e92561]', blocks, valuesOf: () => undefined, ratio };
    paintLane(document.createElement('canvas').getContext('2d')!, pic);
    const span = laneInk(pic);
    const ink = inkOf(painted).map(([l, r]) => [Math.max(0, l), Math.min(view.width, r)]).filter(([l, r]) => r > l);
    expect(ink.length).toBeGreaterThan(0);
    expect(ink.filter(([l, r]) => l < span.left || r > span.right)).toEqual([]);
    expect(Number.isInteger(span.left * ratio) && Number.isInteger(span.right * ratio)).toBe(true);
  });

  it('is the blocks\' stretch, not the lane\'s width, and nothing for a lane without blocks', () => {
    // 0.5 s is 100 px: the block lies from 200 to 300 px.
    const span = laneInk({ view, rem: REM, color: 'bg-[#e92561]', blocks: laneOf([pulse(1)]), ratio: 1 });
    expect(span.left).toBeGreaterThan(180);
    expect(span.right).toBeLessThan(320);
    expect(laneInk({ view, rem: REM, color: 'bg-[#e92561]', blocks: [], ratio: 1 })).toEqual(NO_SPAN);
  });
});

describe('presses where blocks are painted', () => {
  const rows = [row(0), row(1)];
  const samples = [sample({ id: 'a', origin: 1, duration: 0.005, track: 1 }), sample({ id: 'b', origin: 2, duration: 1, track: 1 })];

  it.each([
    ['on a 1 px block', { x: 200.5, y: 96 + 40 }, 'a'],
    ['a pixel beside it', { x: 202, y: 96 + 40 }, 'a'],
    ['on a wide block', { x: 500, y: 96 + 10 }, 'b'],
    ['in the gap below the row', { x: 500, y: 96 + 92 }, undefined],
    ['on another row', { x: 500, y: 40 }, undefined],
    ['on an empty place of the row', { x: 300, y: 96 + 40 }, undefined],
  ])('%s', (_what, p, id) => {
    expect(blockAt(p, rows, samples, view, REM)?.sample.id).toBe(id);
  });

  it('counts the rows in sight, one more on either side, and all while the sight is unknown', () => {
    expect(visibleRows(300, 400, REM)).toEqual({ first: 2, last: 8 });
    expect(visibleRows(0, 0, REM)).toEqual({ first: 0, last: Infinity });
  });
});
