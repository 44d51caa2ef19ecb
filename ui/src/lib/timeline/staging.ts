// Staging: the document's played record handed to the back end ahead of its play. Once what
// plays has settled (no change for a moment, the page idle and a vest connected: without one
// nothing can play, and each load writes the whole text into the SDK's log) its text goes to the back end,
// which reads, checks and loads it under a token; a play of that very record then sends only
// the token. The token is kept by the record's identity: the played record is built once per
// document state, so any edit gives a new record, which has no token and goes as its text.
import { get } from 'svelte/store';
import { buildPlayedDocument, isSharedRecord } from '$lib/pattern/build';
import type { Pattern } from '$lib/model/record';
import { unsendable } from '$lib/pattern/sendable';
import { NOT_STAGED, sdk } from '$lib/plugins/sdk';
import { connectionState } from '$lib/devices/session';
import { ConnectionState } from '$lib/model/devices';
import { samples, tracks } from '$lib/session';

/**
 * How long what plays must stay unchanged before it is staged: long enough to take a burst of
 * edits in one stage (the steps of a key held down), short enough that Space a moment after an
 * edit finds the edited document staged. Measured at 2,000 samples with 250 ms: Space 100 ms
 * after a mute reached the vest after about 50 ms, the whole text read and loaded at the press.
 */
export const SETTLE_MS = 20;

// A record's check and text, worked out once: playing the same record again (the document
// unchanged since the last play) sends the text made the first time.
export interface SendForm {
  reason: string | undefined;
  text?: string;
}
const sendForms = new WeakMap<Pattern, SendForm>();

export function sendForm(pattern: Pattern): SendForm {
  let form = sendForms.get(pattern);
  if (!form) {
    const reason = unsendable(pattern);
    form = reason === undefined ? { reason, text: JSON.stringify(pattern) } : { reason };
    // Only a record nothing changes may keep its text: the document's, built for playing.
    if (isSharedRecord(pattern)) sendForms.set(pattern, form);
  }
  return form;
}

// The record staged last and its token (undefined when the back end refused it). Only the
// document's current record can be played by Space, so one is enough.
let staged: { pattern: Pattern; token: Promise<number | undefined> } | undefined;

/** Stages a record of the document unless it is staged already or cannot be sent. */
export function stage(pattern: Pattern): void {
  if (staged?.pattern === pattern || !isSharedRecord(pattern)) return;
  const { text } = sendForm(pattern);
  if (text === undefined) return;
  const token = sdk.stage(text).then(
    (t) => (typeof t === 'number' ? t : undefined),
    () => undefined,
  );
  staged = { pattern, token };
}

/** The token of `pattern` if it is the record staged, awaited while its stage is on its way. */
export function stagedToken(pattern: Pattern): Promise<number | undefined> {
  return staged?.pattern === pattern ? staged.token : Promise.resolve(undefined);
}

/**
 * Plays `pattern` from `start`: by its token when it is staged, else (or when the back end
 * no longer holds it) as its text. Any other failure is the play's own.
 */
export async function playForm(pattern: Pattern, form: SendForm, start: number): Promise<unknown> {
  const token = await stagedToken(pattern);
  if (token !== undefined) {
    try {
      return await sdk.playStaged(token, start);
    } catch (error) {
      if (error !== NOT_STAGED) throw error;
      if (staged?.pattern === pattern) staged = undefined;
    }
  }
  return sdk.play(pattern, start, form.text);
}

type Idle = (run: () => void) => void;
const whenIdle: Idle = (run) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 1000 });
  else setTimeout(run, 0);
};

/**
 * Stages the document's played record each time its tracks and samples have stayed unchanged
 * for SETTLE_MS, the page is idle and a vest is connected (a vest that connects counts as a
 * change); gives the function that stops it.
 */
export function stageWhenSettled(idle: Idle = whenIdle): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  const settle = () => {
    clearTimeout(timer);
    timer = setTimeout(
      () =>
        idle(() => {
          if (!stopped && get(connectionState) === ConnectionState.Connected)
            stage(buildPlayedDocument(get(tracks), get(samples)));
        }),
      SETTLE_MS,
    );
  };
  const stopTracks = tracks.subscribe(settle);
  const stopSamples = samples.subscribe(settle);
  const stopConnection = connectionState.subscribe(settle);
  return () => {
    stopped = true;
    clearTimeout(timer);
    stopTracks();
    stopSamples();
    stopConnection();
  };
}
