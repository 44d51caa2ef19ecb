// The start-up benchmark: the built interface in the bare web view, from process start to the
// login page drawn (its choices on screen), against the floor: the same viewer showing a static
// page that carries the same bytes (the interface's script and style as inert text) from the
// same kind of scheme. Under three acceleration settings (below); the memory is the PSS of
// all the viewer's processes a second after the page was drawn. Runs alternate, figures are
// medians of QS_BENCH_REPS runs of each.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { medianOf, out, reps, round, view, viteBuild } from './lib.mjs';

const app = path.join(out, 'startup-app');
viteBuild(undefined, app);
// What the page loads at its start: the files its index names (a chunk loaded later is left out).
const index = readFileSync(path.join(app, 'index.html'), 'utf8');
const assets = readdirSync(path.join(app, 'assets')).filter((f) => index.includes(f));
const text = (f) => readFileSync(path.join(app, 'assets', f), 'utf8').replaceAll('</script', '<\\/script');
const inert = assets.filter((f) => /\.(js|css)$/.test(f)).map((f) => `<script type="text/plain">${text(f)}</script>`).join('\n');
const floor = path.join(out, 'startup-floor');
mkdirSync(floor, { recursive: true });
writeFileSync(path.join(floor, 'index.html'), `<!doctype html><html><body style="background:#2b2b2b;color:#fff"><div id="end">Quelvari Studio</div>\n${inert}</body></html>`);

// The program's policy (acceleration never), the toolkit's default, and compositing switched
// off by the environment as the tests run it.
const modes = { policy_never: { BENCH_ACCELERATION: 'never' }, toolkit_default: {}, compositing_off_by_env: { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } };
const runs = {};
for (let r = 0; r < reps; r++) {
  for (const [mode, env] of Object.entries(modes)) {
    const page = await view(app, 'index.html', { ...env, BENCH_DRAWN: '[data-testid="login-choice"]' });
    const bare = await view(floor, 'index.html', { ...env, BENCH_DRAWN: '#end' });
    (runs[mode] ??= []).push({ login_drawn_ms: page.viewer.drawn_ms, login_pss_mib: page.viewer.pss_mib_drawn,
      floor_drawn_ms: bare.viewer.drawn_ms, floor_pss_mib: bare.viewer.pss_mib_drawn });
  }
}
const result = { benchmark: 'startup', runs_each: reps, script_bytes: assets.filter((f) => f.endsWith('.js')).reduce((n, f) => n + readFileSync(path.join(app, 'assets', f)).length, 0) };
for (const [mode, list] of Object.entries(runs)) {
  const m = medianOf(list);
  result[mode] = { ...m, login_vs_floor: round(m.login_drawn_ms / m.floor_drawn_ms) };
}
result.default_vs_never = {
  login_drawn: round(result.toolkit_default.login_drawn_ms / result.policy_never.login_drawn_ms),
  login_pss: round(result.toolkit_default.login_pss_mib / result.policy_never.login_pss_mib),
};
result.goals = { login_within_1_1x_of_floor: result.policy_never.login_vs_floor <= 1.1 };
console.log(JSON.stringify(result, null, 2));
