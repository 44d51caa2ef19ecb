// A system keyring of the test's own: a private session bus with an unlocked GNOME Keyring,
// so that the program keeps its secrets there and never in the user's keyring. Pass
// `keyring.env` to startApp.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sleep } from './app.js';

// Creates an item in the default collection over the Secret Service's D-Bus interface.
const STORE_ITEM = `
import dbus, json, sys
bus = dbus.SessionBus()
name = 'org.freedesktop.secrets'
service = dbus.Interface(bus.get_object(name, '/org/freedesktop/secrets'), 'org.freedesktop.Secret.Service')
_, session = service.OpenSession('plain', dbus.String('', variant_level=1))
collection = dbus.Interface(bus.get_object(name, '/org/freedesktop/secrets/aliases/default'),
                            'org.freedesktop.Secret.Collection')
properties = {
    'org.freedesktop.Secret.Item.Label': 'another program',
    'org.freedesktop.Secret.Item.Attributes': dbus.Dictionary(json.loads(sys.argv[1]), signature='ss'),
}
secret = dbus.Struct((session, dbus.ByteArray(b''), dbus.ByteArray(sys.argv[2].encode()), 'text/plain'))
collection.CreateItem(properties, secret, True)
`;

function firstLine(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    child.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code}) before it listened`)));
  });
}

function hasOwner(env, name) {
  try {
    const out = execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`], { env, encoding: 'utf8' });
    return /boolean true/.test(out);
  } catch {
    return false;
  }
}

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill();
  await exited;
}

export async function startKeyring() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-keyring-'));
  for (const sub of ['home', 'data', 'run']) mkdirSync(path.join(dir, sub), { mode: 0o700 });
  const config = path.join(dir, 'bus.conf');
  writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`);
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await firstLine(bus);
  const env = {
    ...process.env,
    DBUS_SESSION_BUS_ADDRESS: address,
    HOME: path.join(dir, 'home'),
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_RUNTIME_DIR: path.join(dir, 'run'),
  };
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    stdio: ['pipe', 'ignore', 'ignore'],
    env,
  });
  daemon.stdin.end('test');
  for (let tries = 0; !hasOwner(env, 'org.freedesktop.secrets'); tries += 1) {
    if (daemon.exitCode !== null || tries > 600) {
      await stopChild(daemon);
      await stopChild(bus);
      throw new Error('the keyring did not come up on the private bus');
    }
    await sleep(50);
  }
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    /** How many items the keyring holds whose "account" attribute is `account`. */
    itemCount(account) {
      const out = execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.secrets',
        '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.SearchItems', `dict:string:string:account,${account}`],
      { env, encoding: 'utf8' });
      return (out.match(/object path/g) ?? []).length;
    },
    /** Stores `text` under the attributes `attributes` as another program might. */
    store(attributes, text) {
      execFileSync('/usr/bin/python3', ['-c', STORE_ITEM, JSON.stringify(attributes), text], { env });
    },
    async stop() {
      await stopChild(daemon);
      await stopChild(bus);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
