// The soak benchmark: the program plays a pattern over and over on the simulated vest for
// SOAK_MINUTES minutes (10 by default), sampled each minute; prints the figures as JSON.
import path from 'node:path';
import { soak } from './soak.js';

const minutes = Number(process.env.SOAK_MINUTES ?? 10);
const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');
const result = await soak({ samples: minutes, intervalMs: 60000, simDir });
console.log(JSON.stringify({ minutes, ...result }, null, 1));
