import { afterEach, describe, expect, it, vi } from 'vitest';
import { emit, invoke, listen, setTransport, UNAVAILABLE } from '$lib/bridge';
import { fakeBridge, installFakeBridge, Refusal } from '../fake-bridge';

afterEach(() => {
  setTransport(undefined);
  delete window.__qs;
});

describe('bridge without a transport', () => {
  it('rejects invoke with "bridge unavailable" and makes listen and emit harmless', async () => {
    await expect(invoke('can_use_usb')).rejects.toBe(UNAVAILABLE);
    const stop = await listen('resized', () => {});
    expect(() => stop()).not.toThrow();
    await expect(emit('unsaved', true)).resolves.toBeUndefined();
  });
});

describe('bridge over window.__qs', () => {
  it('passes name and arguments through and resolves with the answer', async () => {
    const fake = fakeBridge({ 'plugin:library|get_sample_infos': (a) => ({ signalIndex: a.signalIndex }) });
    window.__qs = fake;
    await expect(invoke('plugin:library|get_sample_infos', { signalIndex: 3 })).resolves.toEqual({ signalIndex: 3 });
    expect(fake.calls).toEqual([{ name: 'plugin:library|get_sample_infos', args: { signalIndex: 3 } }]);
  });

  it('sends an empty argument object when none is given', async () => {
    const fake = installFakeBridge({ can_use_usb: () => true });
    await invoke('can_use_usb');
    expect(fake.calls[0].args).toEqual({});
  });

  it.each([
    ['a bare string', 'NoFile'],
    ['a one-key object', { InvalidData: 'missing field `tracks` at line 1 column 2' }],
    ['a refusal text', 'command nope not found'],
  ])('rejects with the error value exactly as sent: %s', async (_, value) => {
    installFakeBridge({ 'plugin:file|load_file': () => { throw new Refusal(value); } });
    await expect(invoke('plugin:file|load_file')).rejects.toEqual(value);
  });

  it('turns a transport that throws at once into a rejection', async () => {
    setTransport({ ...fakeBridge(), invoke: () => { throw 'broken'; } });
    await expect(invoke('x')).rejects.toBe('broken');
  });
});

describe('listen and emit', () => {
  it('delivers { event, payload } records until unlistened, and unlistens once', async () => {
    const fake = installFakeBridge();
    const unlisten = vi.spyOn(fake, 'unlisten');
    const seen: unknown[] = [];
    const stop = await listen<number>('get_current_time', (r) => seen.push(r));
    fake.fire('get_current_time', 1.5);
    fake.fire('stop', null);
    stop();
    stop();
    fake.fire('get_current_time', 2);
    expect(seen).toEqual([{ event: 'get_current_time', payload: 1.5 }]);
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it('hands emitted events to the transport', async () => {
    const fake = installFakeBridge();
    await emit('unsaved', false);
    expect(fake.emitted).toEqual([{ event: 'unsaved', payload: false }]);
  });
});
