// Pictures of the window once a zoom has come to rest, for comparing two builds pixel by pixel
// (QS_BENCH_SHOTS=DIR): the signed-in editor opens the zoom benchmark's pattern of
// QS_BENCH_SIZES samples (2,000), its tracks given the palette's colours in order (the palette
// is otherwise turned at random in each run), rests the pointer on the lanes and rolls the
// wheel with Ctrl held, notch by notch, as bench-zoom-program does: after each notch, once
// the page has had time to rest (150 frames), a picture of the window, zoom-K.png. With
// QS_BENCH_BEFORE=PROGRAM, the same pictures of that build in DIR/before, and for each notch
// the count of pixels that differ between the two builds' pictures at rest. Not one of make bench's: a
// tool for checking that what a rested zoom shows stays the same.
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { settle } from './inspector.mjs';
import { LANES_POINT } from './page-steps.mjs';
import { realisticPatternFile, TRACKS } from './pattern-file.mjs';
import { signedInEditor } from './signed-in-editor.mjs';

const { programWindow } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/xinput.js'));
const xdotool = promisify(execFile).bind(null, 'xdotool');
const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const dir = process.env.QS_BENCH_SHOTS;
if (!dir) throw new Error('QS_BENCH_SHOTS names the folder for the pictures');
const COLORS = ['bg-[#e92561]', 'bg-[#fe6100]', 'bg-[#ffb000]', 'bg-[#08b4e1]', 'bg-[#785ef0]', 'bg-[#65fe6f]', 'bg-[#dc1fc9]'];
const NOTCHES = ['5', '5', '5', '5', '4', '4', '4', '4', '5', '5', '4'];

const QUIET = `async () => {
  for (let i = 0; i < 150; i++) await new Promise((r) => requestAnimationFrame(r));
}`;

// QS_BENCH_MOVING=1: a picture as well once the notch has shown (two frames), while the view still moves, zoom-K-moving.png.
const moving = process.env.QS_BENCH_MOVING === '1';
const SHOWN = `async () => {
  for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
}`;

const file = realisticPatternFile(n);
const pattern = JSON.parse(readFileSync(file, 'utf8'));
pattern.gui.tracks.forEach((t, i) => (t.color = COLORS[i % COLORS.length]));
writeFileSync(file, JSON.stringify(pattern));
async function shoot(into) {
  mkdirSync(into, { recursive: true });
  const page = await signedInEditor();
  try {
    await page.open(file, TRACKS);
    const [x, y] = await page.run(LANES_POINT);
    const { left, top, id } = programWindow();
    await xdotool(['mousemove', String(left + x), String(top + y)]);
    await settle(page.inspector);
    await xdotool(['keydown', 'ctrl']);
    for (const [k, button] of NOTCHES.entries()) {
      await xdotool(['click', button]);
      if (moving) {
        await page.run(SHOWN);
        execFileSync('import', ['-window', String(id ?? programWindow().id), path.join(into, `zoom-${k}-moving.png`)]);
      }
      await page.run(QUIET);
      execFileSync('import', ['-window', String(id ?? programWindow().id), path.join(into, `zoom-${k}.png`)]);
    }
    await xdotool(['keyup', 'ctrl']);
  } finally {
    await page.stop();
  }
}

const before = process.env.QS_BENCH_BEFORE;
if (before) {
  const program = process.env.QS_BINARY;
  process.env.QS_BINARY = before;
  await shoot(path.join(dir, 'before'));
  process.env.QS_BINARY = program;
}
await shoot(dir);
if (before) {
  // ImageMagick's count of differing pixels; it exits with 1 when there are some.
  const differing = (suffix) => NOTCHES.map((_, k) => {
    const [a, b] = [path.join(dir, 'before', `zoom-${k}${suffix}.png`), path.join(dir, `zoom-${k}${suffix}.png`)];
    const r = spawnSync('compare', ['-metric', 'AE', a, b, 'null:'], { encoding: 'utf8' });
    return Number(r.stderr.trim().split(/\s/)[0]);
  });
  console.log(JSON.stringify({ tool: 'zoom-rest-shots', before, pixels_differing_per_notch: differing(''),
    pixels_differing_per_notch_while_moving: moving ? differing('-moving') : undefined }));
}
