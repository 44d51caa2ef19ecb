// Layout faults of the page as shown: controls cut by the window or by a box that clips
// them, controls that reach past the column they belong to, controls that overlap one
// another, and controls that lie under a toast (what shows of them, in a list that scrolls). Lists that scroll (the library, the track rows, the device list) may hold
// controls above or below their visible part.

const SCROLLING_LISTS = ['library-list', 'timeline-body', 'device-list'];

// The editor's two columns: a control of one never lies over the other, clipped or not.
const COLUMNS = ['library-browser', 'editor-column'];

// Runs in the page: the visible controls and what is wrong with each.
const PAGE_CHECK = `
  const scrolling = new Set(arguments[0]);
  const columns = arguments[1];
  const slack = 1;
  const W = window.innerWidth, H = window.innerHeight;
  const controls = [...document.querySelectorAll('button, input, select, textarea, a[href], [role="menuitem"]')];
  const shown = (el) => {
    const s = getComputedStyle(el);
    if (s.visibility === 'hidden' || s.display === 'none' || Number(s.opacity) === 0) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const name = (el) => el.dataset.testid || el.getAttribute('aria-label') || (el.textContent || '').trim().slice(0, 40) || el.tagName;
  const problems = [];
  const boxes = [];
  for (const el of controls) {
    if (!shown(el) || el.closest('[aria-hidden="true"]')) continue;
    const r = el.getBoundingClientRect();
    let inList = false;
    let cut = null;
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const s = getComputedStyle(a);
      const clipsX = s.overflowX !== 'visible', clipsY = s.overflowY !== 'visible';
      if (!clipsX && !clipsY) continue;
      const b = a.getBoundingClientRect();
      // Inside a list that scrolls, a control may lie above or below what shows of it.
      if (scrolling.has(a.dataset.testid)) inList = true;
      const outX = clipsX && (r.left < b.left - slack || r.right > b.right + slack);
      const outY = clipsY && !inList && (r.top < b.top - slack || r.bottom > b.bottom + slack);
      if (outX || outY) { cut = a.dataset.testid || a.className.toString().slice(0, 60); break; }
    }
    const column = el.closest(columns.map((id) => '[data-testid="' + id + '"]').join(','));
    if (!cut && column) {
      const c = column.getBoundingClientRect();
      const outX = r.left < c.left - slack || r.right > c.right + slack;
      const outY = !inList && (r.top < c.top - slack || r.bottom > c.bottom + slack);
      if (outX || outY) cut = 'past the edge of ' + column.dataset.testid;
    }
    if (cut) problems.push({ control: name(el), fault: cut.startsWith('past') ? cut : 'cut by ' + cut, rect: [r.left, r.top, r.width, r.height].map(Math.round) });
    else if (!inList && (r.left < -slack || r.top < -slack || r.right > W + slack || r.bottom > H + slack))
      problems.push({ control: name(el), fault: 'outside the window', rect: [r.left, r.top, r.width, r.height].map(Math.round) });
    if (!cut && !inList) boxes.push({ el, r });
  }
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (w > slack && h > slack) problems.push({ control: name(a.el), fault: 'overlaps ' + name(b.el) });
    }
  }
  const toasts = [...document.querySelectorAll('[data-testid="toast"]')].filter(shown).map((t) => ({ t, r: t.getBoundingClientRect() }));
  for (const el of controls) {
    if (!shown(el) || el.closest('[aria-hidden="true"]') || el.closest('[data-testid="toast"]')) continue;
    let r = el.getBoundingClientRect();
    const list = [...scrolling].map((id) => el.closest('[data-testid="' + id + '"]')).find(Boolean);
    if (list) {
      const b = list.getBoundingClientRect();
      r = { left: Math.max(r.left, b.left), right: Math.min(r.right, b.right), top: Math.max(r.top, b.top), bottom: Math.min(r.bottom, b.bottom) };
    }
    for (const { t, r: tr } of toasts) {
      const w = Math.min(r.right, tr.right) - Math.max(r.left, tr.left);
      const h = Math.min(r.bottom, tr.bottom) - Math.max(r.top, tr.top);
      if (w > slack && h > slack) problems.push({ control: name(el), fault: 'under the toast ' + JSON.stringify(t.textContent.trim()) });
    }
  }
  return { width: W, height: H, checked: boxes.length, toasts: toasts.length, problems };
`;

/** What is cut or overlapping on the page now. */
export function layoutProblems(driver) {
  return driver.executeScript(PAGE_CHECK, SCROLLING_LISTS, COLUMNS);
}

/** Resizes the window so that its page is `width` by `height` and waits for it. */
export async function resizeWindow(driver, width, height) {
  await driver.manage().window().setRect({ width, height });
  const end = Date.now() + 5000;
  while (Date.now() < end) {
    const [w, h] = await driver.executeScript('return [window.outerWidth, window.outerHeight]');
    if (w === width && h === height) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the window did not become ${width}x${height}`);
}
