// The transport's presses in the order made. Every play and stop of the back end is one
// press, however it comes (the transport's button, Space, repeat's replay at the end of
// playing, the library's preview), and its request goes only once every earlier press's
// request has been answered: the back end, which runs a play at once and a stop on a worker,
// then takes them in the order made. A play still waiting for what it sends (the token of
// its staged pattern) when a later press comes is dropped, never sent after that press.

export type PressKind = 'play' | 'stop';

/** What `send` gives for a play that a later press overtook before it went. */
export const DROPPED: unique symbol = Symbol('dropped');

/** Sends the press's request in its turn; a play overtaken meanwhile gives `DROPPED`. */
export type Send = <T>(request: () => Promise<T>) => Promise<T | typeof DROPPED>;

let made = 0;
// The kind of the last press while it runs: what the transport was last asked to be.
let asked: PressKind | undefined;
// Settles once the request sent last has been answered.
let answered: Promise<unknown> = Promise.resolve();

/**
 * Makes a press: `run` prepares its request and hands it to `send`. Gives what `run` gives.
 */
export function press<T>(kind: PressKind, run: (send: Send) => Promise<T>): Promise<T> {
  const id = ++made;
  asked = kind;
  const send: Send = <R>(request: () => Promise<R>) => {
    const turn = answered.then((): R | typeof DROPPED | Promise<R> => (kind === 'play' && id !== made ? DROPPED : request()));
    answered = turn.catch(() => undefined);
    return turn;
  };
  const done = run(send);
  void done.finally(() => {
    if (id === made) asked = undefined;
  }).catch(() => undefined);
  return done;
}

/** The kind of the last press while it is on its way, else undefined. */
export function pendingPress(): PressKind | undefined {
  return asked;
}
