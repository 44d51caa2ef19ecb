// Two things a designer meets in the first minutes, in the real program: typing into any text
// field never edits the document behind it, and at the window's smallest and largest sizes
// no control of the login pages or of the editor is cut or covers another.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from '../lib/app.js';
import { openEditor, editorOf, until, byTestId, Key } from '../lib/editor.js';
import { layoutProblems, resizeWindow } from '../lib/layout.js';

/**
 * A document worth protecting: a sample selected with the cursor on it (Backspace or Delete
 * would delete it, K would add a key, Space would play), a second key, a second track.
 */
async function documentAtRisk(ed) {
  await ed.doubleClick(await ed.libraryEffect('Heartbeat 2'));
  const [sample] = await ed.oneBlock('one sample');
  await ed.setCursor(1);
  await ed.click(await ed.inside(await ed.block(sample.id), 'sample-label'));
  await ed.keys('k');
  await until(async () => (await ed.findAll('key-diamond')).length >= 2, 'a second key');
  return sample;
}

/** What the typing must leave alone. */
async function documentState(ed) {
  return {
    blocks: (await ed.blocks()).map((b) => [b.id, b.track, Math.round(b.left), Math.round(b.width)]),
    tracks: (await ed.headers()).map((h) => h.track),
    keys: (await ed.findAll('key-diamond')).length,
    playing: (await ed.findAll('playhead')).length > 0,
  };
}

// Each field: how the designer reaches it. Each gets the same keys; the field is pressed a
// second time once it has the focus (as a user clicks again to place the caret).
const FIELDS = [
  {
    name: 'library search',
    open: async (ed, sample) => ed.find('library-search-input'),
  },
  {
    name: 'track name',
    open: async (ed, sample) => {
      const field = await ed.inside(await ed.header(0), 'track-name');
      await ed.doubleClick(field);
      return field;
    },
  },
  {
    name: 'track volume',
    open: async (ed, sample) => ed.inside(await ed.header(0), 'track-volume'),
  },
  {
    name: 'intensity',
    open: async (ed, sample) => {
      // The intensity field is editable with a key selected: go to the key at 1 s.
      await ed.setCursor(2);
      await ed.click(await ed.inside(await ed.block(sample.id), 'sample-label'));
      await ed.click(await ed.find('previous-key'));
      const field = await ed.find('intensity-field');
      await until(() => field.isEnabled(), 'the intensity field is enabled');
      return field;
    },
  },
  {
    name: 'transport time',
    open: async (ed, sample) => {
      await ed.click(await ed.find('transport-time'));
      return until(async () => (await ed.findAll('transport-time-field'))[0], 'the time field opens');
    },
  },
];
// The preview's zone list is left out: a drop-down takes no typed text, so like a button it
// leaves the editor's keys acting (Delete, K and Space work on after a zone is picked).


for (const field of FIELDS) {
  test(`typing letters, Backspace, Delete, Space and K in the ${field.name} field leaves the document alone`, async () => {
    const ed = await openEditor();
    try {
      const sample = await documentAtRisk(ed);
      const input = await field.open(ed, sample);
      const before = await documentState(ed);
      await ed.click(input);
      await ed.click(input);
      await ed.keys('ab', Key.BACK_SPACE, Key.DELETE, Key.SPACE, 'k', Key.BACK_SPACE, Key.BACK_SPACE);
      await ed.keys('K', Key.DELETE, ' ');
      // Anything the keys set off (a delete, a key, playback) shows within a few frames; the
      // document is read after the page has drawn twice.
      await ed.driver.executeAsyncScript(
        'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
      );
      assert.deepEqual(await documentState(ed), before);
      await ed.screenshot(`journey-field-${field.name.replace(' ', '-')}`);
    } finally {
      await ed.stop();
    }
  });
}

// The login pages, each reached from the first by its own link or button.
const LOGIN_PAGES = [
  { name: 'choice', reach: [] },
  { name: 'email sign-in', reach: ['choice-email'] },
  { name: 'account creation', reach: ['choice-create'] },
  { name: 'password lost', reach: ['choice-email', 'forgot-password'] },
];

const SIZES = [
  [1250, 600],
  [1920, 1080],
];

for (const [width, height] of SIZES) {
  test(`at ${width}x${height} no control of a login page is cut or overlaps another`, async () => {
    const app = await startApp();
    const ed = editorOf(app);
    try {
      await resizeWindow(app.driver, width, height);
      const found = [];
      for (const page of LOGIN_PAGES) {
        await app.driver.executeScript('window.location.hash = "#/login/"');
        await until(async () => (await app.driver.findElements(byTestId('login-choice'))).length > 0, 'the first login page');
        for (const id of page.reach) await ed.click(await until(async () => (await ed.findAll(id))[0], id));
        await ed.screenshot(`layout-login-${page.name.replace(' ', '-')}-${width}x${height}`);
        const { problems } = await layoutProblems(app.driver);
        found.push(...problems.map((p) => ({ page: page.name, ...p })));
      }
      assert.deepEqual(found, []);
    } finally {
      await app.stop();
    }
  });

  test(`at ${width}x${height} no control of the editor is cut or overlaps another`, async () => {
    const ed = await openEditor();
    try {
      await resizeWindow(ed.driver, width, height);
      await documentAtRisk(ed);
      await ed.blur();
      const { checked, problems } = await layoutProblems(ed.driver);
      await ed.screenshot(`layout-editor-${width}x${height}`);
      assert.ok(checked > 30, `only ${checked} controls checked`);
      assert.deepEqual(problems, []);
    } finally {
      await ed.stop();
    }
  });
}

// The ruler's width sets the scale of the lanes: were the ruler's zero not over the lanes' left
// edge, or its width not theirs, a dropped effect would land away from the time under the
// pointer (the track headers take more than a quarter of the row at 1250x600).
for (const [width, height] of SIZES) {
  test(`at ${width}x${height} the lanes start under the ruler's zero and are as wide as the ruler`, async () => {
    const ed = await openEditor({ size: [width, height] });
    try {
      const ruler = await (await ed.find('timeline-ruler')).getRect();
      const lanes = await (await ed.find('lanes')).getRect();
      assert.ok(Math.abs(lanes.x - ruler.x) <= 1, `lanes start at ${lanes.x}, the ruler at ${ruler.x}`);
      assert.ok(Math.abs(lanes.width - ruler.width) <= 1, `lanes ${lanes.width} wide, the ruler ${ruler.width}`);
    } finally {
      await ed.stop();
    }
  });
}

/** The rectangles of the lanes, the ruler, the timeline's scrollbar and the editor's column, in the page. */
const TIMELINE_RECTS = `
  const rect = (id) => {
    const r = document.querySelector('[data-testid="' + id + '"]').getBoundingClientRect();
    return { left: r.left, right: r.right, width: r.width, top: r.top, bottom: r.bottom };
  };
  return { lanes: rect('lanes'), ruler: rect('timeline-ruler'), scrollbar: rect('timeline-scrollbar'),
    body: rect('timeline-body'), transport: rect('transport'), column: rect('editor-column'), window: window.innerWidth };
`;

/** What is wrong with the timeline's row at the window's present size: empty when nothing. */
function timelineFaults({ lanes, ruler, scrollbar, body, transport, column, window: W }) {
  const faults = [];
  // The scrollbar lies at the foot of the rows, over the transport bar.
  if (scrollbar.top < body.top || scrollbar.bottom > transport.top) {
    faults.push(`scrollbar ${scrollbar.top}..${scrollbar.bottom} not between the rows' top ${body.top} and the transport's ${transport.top}`);
  }
  if (transport.top - scrollbar.bottom > 16) faults.push(`scrollbar ends ${transport.top - scrollbar.bottom} px over the transport`);
  if (Math.abs(lanes.left - ruler.left) > 1) faults.push(`lanes start at ${lanes.left}, the ruler at ${ruler.left}`);
  if (Math.abs(lanes.width - ruler.width) > 1) faults.push(`lanes ${lanes.width} wide, the ruler ${ruler.width}`);
  if (Math.abs(scrollbar.width - ruler.width) > 1) faults.push(`scrollbar ${scrollbar.width} wide, the ruler ${ruler.width}`);
  for (const [name, r] of Object.entries({ lanes, ruler, scrollbar })) {
    if (r.left < column.left - 1 || r.right > column.right + 1) faults.push(`${name} ${r.left}..${r.right} outside the column ${column.left}..${column.right}`);
    if (r.right > W + 1) faults.push(`${name} reaches ${r.right}, past the window's ${W}`);
  }
  return faults;
}

// Shrinking the window must shrink the timeline with it, and pressing a track header (which
// selects it and gives it a border) must not move the lanes or change the time scale.
test('after a shrink from 1920x1080 through 1600x900 to 1250x600 the timeline fits its column, the ruler over the lanes, and a header press leaves the lanes in place', async () => {
  const ed = await openEditor({ size: [1920, 1080] });
  try {
    await ed.driver.executeScript(`window.__resizeLoops = [];
      window.addEventListener('error', (e) => { if (/ResizeObserver/.test(e.message)) window.__resizeLoops.push(e.message); });`);
    // In two steps, as a window is dragged smaller.
    await resizeWindow(ed.driver, 1600, 900);
    await resizeWindow(ed.driver, 1250, 600);
    let faults;
    try {
      await until(async () => (faults = timelineFaults(await ed.driver.executeScript(TIMELINE_RECTS))).length === 0, 'the timeline fits', 3000);
    } catch {
      await ed.screenshot('timeline-after-shrink');
      assert.deepEqual(faults, []);
    }
    await ed.screenshot('timeline-after-shrink');
    assert.deepEqual(await ed.driver.executeScript('return window.__resizeLoops'), []);

    const before = await ed.driver.executeScript(TIMELINE_RECTS);
    const [header] = await ed.findAll('track-header');
    await ed.click(await ed.inside(header, 'track-stripe'));
    await until(async () => (await header.getCssValue('border-top-color')) === 'rgb(214, 214, 214)', 'the header is selected');
    const after = await ed.driver.executeScript(TIMELINE_RECTS);
    assert.deepEqual([after.lanes, after.ruler], [before.lanes, before.ruler]);
  } finally {
    await ed.stop();
  }
});
