// A run of its own inside the test run: a scenario script of tests/e2e/scenarios in a network
// namespace of its own (scripts/private-net), with a local sign-in service of its own when asked
// (scripts/local-auth). For tests that need the service's port to themselves: the service
// stopped and started again, not running at all, or the port held by another user. The display
// and a keyring of the test are reached through their socket files.
import { spawn } from 'node:child_process';
import path from 'node:path';

export const top = path.resolve(import.meta.dirname, '../../..');

/**
 * Runs `scenario` (a file of tests/e2e/scenarios) with `args`; `env` adds to its environment.
 * Gives {status, result, stderr}: result is the JSON of the last line the scenario printed.
 */
export function runNested(scenario, { service = true, args = [], env = {} } = {}) {
  const command = [
    path.join(top, 'scripts/private-net'),
    ...(service ? [path.join(top, 'scripts/local-auth')] : []),
    process.execPath,
    path.join(top, 'tests/e2e/scenarios', scenario),
    ...args,
  ];
  const child = spawn(command[0], command.slice(1), {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
    process.stderr.write(chunk);
  });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (status) => {
      const last = stdout.trim().split('\n').pop() ?? '';
      let result = null;
      try {
        result = JSON.parse(last);
      } catch {
        // the scenario failed before it printed its result
      }
      resolve({ status, result, stderr });
    });
  });
}
