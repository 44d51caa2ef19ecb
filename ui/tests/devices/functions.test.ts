import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { createDeviceFunctions, type Invoke } from '$lib/devices/functions';
import { followConnection, type Listen } from '$lib/devices/status';
import { createDeviceStores } from '$lib/devices/stores';
import { ConnectionState } from '$lib/model/devices';
import type { BridgeEvent } from '$lib/bridge';
import { createToasts } from '$lib/notices/toasts';
import { deferred, toastLog } from '../toast-log';
import { device } from './fixtures';

// The words the user reads, as the interface must show them.
const DISCONNECTION_WARNING = 'Disconnection occured. Check if everything is correctly plug';

type Answer = (args: Record<string, unknown>) => unknown;

function setup(answers: Record<string, Answer> = {}) {
  const stores = createDeviceStores();
  const toasts = createToasts();
  const log = toastLog(toasts);
  const calls: { name: string; args: unknown }[] = [];
  const invoke: Invoke = async <T,>(name: string, args: object = {}) => {
    calls.push({ name, args });
    const answer = answers[name];
    if (!answer) throw `command ${name} not found`;
    return (await answer(args as Record<string, unknown>)) as T;
  };
  const functions = createDeviceFunctions(stores, toasts, invoke);
  const state = () => get(stores.connectionState);
  return { stores, toasts, log, calls, functions, state, answers };
}

const refuse = (value: unknown): Answer => () => Promise.reject(value);

describe('the device stores', () => {
  it('appends a new current device to the list, keeps a known one once, and clears it with an empty list', () => {
    const { devices, currentDevice } = createDeviceStores();
    const seen: number[][] = [];
    devices.subscribe((list) => seen.push(list.map((d) => d.serialNumber)));
    currentDevice.set(device(7));
    expect(get(devices).map((d) => d.serialNumber)).toEqual([7]);
    currentDevice.set(device(7, { outputType: 'AutoDetect' }));
    expect(get(devices)).toHaveLength(1);
    expect(get(currentDevice)?.outputType).toBe('AutoDetect');
    currentDevice.set(undefined);
    expect(get(devices)).toHaveLength(1);
    currentDevice.set(device(7));
    devices.set([]);
    expect(get(currentDevice)).toBeUndefined();
    expect(seen).toEqual([[], [7], []]);
  });

  it('is busy in every state but Connected and Disconnected', () => {
    const { connectionState, busy } = createDeviceStores();
    const table: [string, boolean][] = [
      ['Connected', false], ['Disconnected', false], ['Connecting', true],
      ['Disconnecting', true], ['Reconnecting', true], ['Scanning', true],
    ];
    for (const [state, expected] of table) {
      connectionState.set(state);
      expect(get(busy), state).toBe(expected);
    }
  });
});

describe('the device functions', () => {
  it('scans: Scanning while the answer is awaited, then Disconnected with the answered list', async () => {
    const answer = deferred<unknown>();
    const t = setup({ 'plugin:sdk|scan_devices': () => answer.promise });
    const done = t.functions.scanDevices();
    expect(t.state()).toBe(ConnectionState.Scanning);
    answer.resolve([device(1), device(2)]);
    await done;
    expect(t.state()).toBe(ConnectionState.Disconnected);
    expect(get(t.stores.devices).map((d) => d.serialNumber)).toEqual([1, 2]);
    expect(t.log.messages).toEqual([]);
  });

  it('puts back the state it found and shows the error value on every failure', async () => {
    const cases: [string, () => Promise<unknown>, string][] = [
      ['scan', () => t.functions.scanDevices(), 'plugin:sdk|scan_devices'],
      ['connect', () => t.functions.connectToDevice(device(3)), 'plugin:sdk|connect_to_device'],
      ['disconnect', () => t.functions.disconnectDevice(), 'plugin:sdk|disconnect_device'],
    ];
    const t = setup();
    for (const [what, run, name] of cases) {
      t.answers[name] = refuse('AlreadyRunning');
      t.stores.connectionState.set(ConnectionState.Connected);
      t.stores.currentDevice.set(device(9));
      await run();
      expect(t.state(), what).toBe(ConnectionState.Connected);
      expect(get(t.stores.currentDevice)?.serialNumber, what).toBe(9);
    }
    expect(t.log.messages).toEqual(['AlreadyRunning', 'AlreadyRunning', 'AlreadyRunning']);
  });

  it('restores the state found at the start even when events changed it meanwhile', async () => {
    const answer = deferred<unknown>();
    const t = setup({ 'plugin:sdk|scan_devices': () => answer.promise });
    const done = t.functions.scanDevices();
    t.stores.connectionState.set('Reconnecting');
    answer.reject('AlreadyConnected');
    await done;
    expect(t.state()).toBe(ConnectionState.Disconnected);
    expect(t.log.messages).toEqual(['AlreadyConnected']);
  });

  it('connects a chosen device, which becomes current and joins the list', async () => {
    const t = setup({ 'plugin:sdk|connect_to_device': (a) => a.device });
    await t.functions.connectToDevice(device(5, { outputType: 'Bluetooth' }));
    expect(t.calls).toEqual([{ name: 'plugin:sdk|connect_to_device', args: { device: device(5, { outputType: 'Bluetooth' }) } }]);
    expect(t.state()).toBe(ConnectionState.Connected);
    expect(get(t.stores.currentDevice)?.serialNumber).toBe(5);
    expect(get(t.stores.devices)).toHaveLength(1);
  });

  it('disconnects: no current device and Disconnected', async () => {
    const t = setup({ 'plugin:sdk|disconnect_device': () => null });
    t.stores.currentDevice.set(device(5));
    t.stores.connectionState.set(ConnectionState.Connected);
    await t.functions.disconnectDevice();
    expect(get(t.stores.currentDevice)).toBeUndefined();
    expect(t.state()).toBe(ConnectionState.Disconnected);
  });

  it('connects automatically with a null device and gives the record without making it current', async () => {
    const t = setup({ 'plugin:sdk|connect_to_device': () => device(8, { outputType: 'AutoDetect' }) });
    const found = await t.functions.autoConnect();
    expect(t.calls[0].args).toEqual({ device: null });
    expect(found?.serialNumber).toBe(8);
    expect(t.state()).toBe(ConnectionState.Connected);
    expect(get(t.stores.currentDevice)).toBeUndefined();
  });

  it('keeps an automatic connection silent on NotConnected and Other only', async () => {
    const t = setup();
    for (const error of ['NotConnected', 'Other', 'AlreadyRunning', { Unexpected: 1 }]) {
      t.answers['plugin:sdk|connect_to_device'] = refuse(error);
      t.stores.connectionState.set('Disconnecting');
      expect(await t.functions.autoConnect()).toBeUndefined();
      expect(t.state()).toBe('Disconnecting');
    }
    expect(t.log.messages).toEqual(['AlreadyRunning', { Unexpected: 1 }]);
  });

  it('asks can_use_usb and answers false, silently, when it fails', async () => {
    const t = setup({ can_use_usb: () => true });
    expect(await t.functions.canUseUsb()).toBe(true);
    t.answers.can_use_usb = refuse('boom');
    expect(await t.functions.canUseUsb()).toBe(false);
    expect(t.log.messages).toEqual([]);
  });
});

describe('following the connection', () => {
  function events() {
    const handlers: ((r: BridgeEvent<unknown>) => void)[] = [];
    let unlistened = 0;
    const listen: Listen = async (_event, handler) => {
      handlers.push(handler as (r: BridgeEvent<unknown>) => void);
      return () => void unlistened++;
    };
    const fire = (payload: string) => handlers.forEach((h) => h({ event: 'new_status', payload }));
    return { listen, fire, handlers, unlistened: () => unlistened };
  }

  it('sets each state that arrives, and reports losing the current device once', async () => {
    const t = setup({ 'plugin:sdk|connect_to_device': refuse('NotConnected') });
    const e = events();
    const stop = followConnection(t.stores, t.functions, t.toasts, e.listen);
    await new Promise((r) => setTimeout(r, 0));
    t.stores.currentDevice.set(device(4));
    e.fire('Connected');
    expect(t.state()).toBe('Connected');
    e.fire('Disconnected');
    e.fire('Disconnected');
    expect(get(t.stores.currentDevice)).toBeUndefined();
    expect(t.state()).toBe('Disconnected');
    expect(t.log.messages).toEqual([DISCONNECTION_WARNING]);
    stop();
    expect(e.unlistened()).toBe(1);
  });

  it('does not warn when the vest goes because the user disconnected it, whenever its event comes', async () => {
    const answer = deferred<null>();
    const t = setup({
      'plugin:sdk|connect_to_device': refuse('NotConnected'),
      'plugin:sdk|disconnect_device': () => answer.promise,
    });
    const e = events();
    followConnection(t.stores, t.functions, t.toasts, e.listen);
    await new Promise((r) => setTimeout(r, 0));
    t.stores.currentDevice.set(device(4));
    t.stores.connectionState.set(ConnectionState.Connected);
    const leaving = t.functions.disconnectDevice();
    // The back end reports the closed link before it answers the command.
    e.fire('Disconnecting');
    e.fire('Disconnected');
    answer.resolve(null);
    await leaving;
    e.fire('Disconnected');
    expect(get(t.stores.currentDevice)).toBeUndefined();
    expect(t.state()).toBe('Disconnected');
    expect(t.log.messages).toEqual([]);
    // Unplugged later, a vest connected again is reported as lost.
    t.stores.currentDevice.set(device(4));
    e.fire('Disconnected');
    expect(t.log.messages).toEqual([DISCONNECTION_WARNING]);
  });

  it('connects automatically once listening, and makes the vest found current', async () => {
    const t = setup({ 'plugin:sdk|connect_to_device': () => device(6, { outputType: 'AutoDetect' }) });
    const e = events();
    followConnection(t.stores, t.functions, t.toasts, e.listen);
    await new Promise((r) => setTimeout(r, 0));
    expect(e.handlers).toHaveLength(1);
    expect(get(t.stores.currentDevice)?.serialNumber).toBe(6);
    expect(get(t.stores.devices).map((d) => d.serialNumber)).toEqual([6]);
  });

  it('stopped before the listener is in place, it stops listening and connects nothing', async () => {
    const t = setup({ 'plugin:sdk|connect_to_device': () => device(6) });
    const e = events();
    followConnection(t.stores, t.functions, t.toasts, e.listen)();
    await new Promise((r) => setTimeout(r, 0));
    expect(e.unlistened()).toBe(1);
    expect(t.calls).toEqual([]);
  });
});
