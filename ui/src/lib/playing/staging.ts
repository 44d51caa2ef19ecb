// Staging: the document's played record handed to the back end ahead of its play. Once what
// plays has settled (no change for a moment, the page idle and a vest connected: without one
// nothing can play, and each load writes the whole text into the SDK's log) its text goes to the back end,
// which reads, checks and loads it under a token; a play of that very record then sends only
// the token. The token is kept by the record's identity: the played record is built once per
// document state, so any edit gives a new record, which has no token and goes as its text.
import { get } from 'svelte/store';
import { buildPlayedDocument, isSharedRecord } from '$lib/pattern/build';
import type { Pattern } from '$lib/model/record';
import { recordText } from '$lib/pattern/recordText';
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
    form = reason === undefined ? { reason, text: recordText(pattern) } : { reason };
    // Only a record nothing changes may keep its text: the document's, built for playing.
    if (isSharedRecord(pattern)) sendForms.set(pattern, form);
  }
  return form;
}

// The records staged last, with their texts and tokens (undefined when the back end refused
// one), as many as the back end keeps: each stage there drops its oldest beyond that. A record
// whose text is one of theirs plays by its token: an undo, or an edit set back, comes back to a
// pattern staged before it.
const KEPT = 2; // StagedPatterns::bound in the back end
interface Staged {
  pattern: Pattern;
  text: string;
  token: Promise<number | undefined>;
}
let staged: Staged[] = [];

/** Forgets every record staged: a fresh back end (a test's) holds none. */
export function forgetStaged(): void {
  staged = [];
}

const keptFor = (pattern: Pattern, text: string | undefined): Staged | undefined =>
  staged.find((s) => s.pattern === pattern) ?? (text === undefined ? undefined : staged.find((s) => s.text === text));

/** Stages a record of the document unless it, or its very text, is staged already, or it cannot be sent. */
export function stage(pattern: Pattern): void {
  if (!isSharedRecord(pattern) || staged.some((s) => s.pattern === pattern)) return;
  const { text } = sendForm(pattern);
  if (text === undefined || keptFor(pattern, text)) return;
  const token = sdk.stage(text).then(
    (t) => (typeof t === 'number' ? t : undefined),
    () => undefined,
  );
  staged = [...staged.slice(1 - KEPT), { pattern, text, token }];
}

/**
 * The token of `pattern` (or of a record of the same text) if it is staged, awaited while its
 * stage is on its way.
 */
export function stagedToken(pattern: Pattern, text?: string): Promise<number | undefined> {
  return keptFor(pattern, text)?.token ?? Promise.resolve(undefined);
}

/**
 * Plays `pattern` from `start`: by `token` when it was staged (`stagedToken`), else (or when
 * the back end no longer holds it) as its text. Any other failure is the play's own.
 */
export async function playForm(pattern: Pattern, form: SendForm, token: number | undefined, start: number): Promise<unknown> {
  if (token !== undefined) {
    try {
      return await sdk.playStaged(token, start);
    } catch (error) {
      if (error !== NOT_STAGED) throw error;
      const kept = keptFor(pattern, form.text);
      staged = staged.filter((s) => s !== kept);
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
