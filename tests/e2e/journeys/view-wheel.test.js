// The wheel over the timeline, turned on the real mouse (X input): with Ctrl it zooms in and
// out about the time under the pointer, over the lanes and over the ruler; with Shift it pans
// by a tenth of the view, never before 0; alone it leaves the view as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, until, ROOMY } from '../lib/editor.js';
import { pointerTo, screenPoint, wheelAt } from '../lib/xinput.js';

// At the first zoom one second is 200 px.
const PX_PER_SECOND = 200;

test('Ctrl and the wheel zoom about the pointer, Shift and the wheel pan by a tenth, the wheel alone leaves the view', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    // A sample at 2 s: where its block lies tells where the view is.
    const lanes = await ed.find('lanes');
    const lane = await (await ed.lane(0)).getRect();
    await ed.drag(await ed.libraryEffect('Heartbeat 2'), { x: lane.x + 2 * PX_PER_SECOND, y: lane.y + 30 });
    const [{ id, width }] = await ed.oneBlock('one sample');
    const block = async () => (await ed.blocks()).find((b) => b.id === id);
    // Where the block lies in the view from `start` s at `pps` pixels a second (cut at the view's end).
    const duration = width / PX_PER_SECOND;
    const placed = async (start, pps, what) => {
      const left = Math.max(0, 2 - start) * pps;
      const w = (Math.min(2 + duration, start + lane.width / pps) - Math.max(2, start)) * pps;
      try {
        await until(async () => {
          const b = await block();
          return Math.abs(b.left - left) <= 2 && Math.abs(b.width - w) <= 2;
        }, what, 5000);
      } catch (error) {
        throw new Error(`${error.message}: the block is at ${JSON.stringify(await block())}, expected left ${left}, width ${w}`);
      }
    };
    await placed(0, PX_PER_SECOND, 'the sample at 2 s');
    // Over the lanes at 3 s.
    const at3 = await screenPoint(driver, lanes, { from: 'left', dx: 3 * PX_PER_SECOND });
    const step = lane.width / PX_PER_SECOND / 10;

    // The wheel alone: nothing moves.
    wheelAt(at3, true);
    wheelAt(at3, false);
    // Ctrl and the wheel up: twice the pixels a second, 3 s still under the pointer, so the
    // view starts at 1.5 s and the sample 0.5 s into it.
    wheelAt(at3, true, ['ctrl']);
    await placed(1.5, 2 * PX_PER_SECOND, 'zoomed in about 3 s');
    // Ctrl and the wheel down: back where it was.
    wheelAt(at3, false, ['ctrl']);
    await placed(0, PX_PER_SECOND, 'zoomed out again');
    // The same over the ruler, at 3 s.
    const ruler = await ed.find('ruler-layer');
    const scale = (await ruler.getRect()).width / lane.width;
    const rulerAt = (px) => screenPoint(driver, ruler, { from: 'left', dx: px * scale });
    const ruler3 = await rulerAt(3 * PX_PER_SECOND);
    wheelAt(ruler3, true, ['ctrl']);
    await placed(1.5, 2 * PX_PER_SECOND, 'zoomed in over the ruler');
    wheelAt(ruler3, false, ['ctrl']);
    await placed(0, PX_PER_SECOND, 'zoomed out over the ruler');
    // Out about 3 s from a view at 0 the view would start at 3 - 2 × 3 s: it starts at 0.
    wheelAt(ruler3, false, ['ctrl']);
    await placed(0, PX_PER_SECOND / 2, 'zoomed out, the view still at 0');
    // At this zoom the same place is 6 s: zoomed in about it, the view starts at 3 s.
    wheelAt(ruler3, true, ['ctrl']);
    await placed(3, PX_PER_SECOND, 'zoomed in about 6 s');

    // Shift and the wheel: a tenth of the view forward, then back, and never before 0.
    wheelAt(at3, true, ['shift']);
    await placed(3 + step, PX_PER_SECOND, 'panned a tenth forward');
    wheelAt(at3, false, ['shift']);
    await placed(3, PX_PER_SECOND, 'panned back a tenth');
    for (let i = 0; i < 6; i++) wheelAt(at3, false, ['shift']);
    await placed(0, PX_PER_SECOND, 'panned back, no further than 0');
    pointerTo({ x: 1, y: 1 });
    await ed.screenshot('journey-view-wheel');
  } finally {
    await ed.stop();
  }
});
