// @ts-check
// The page side of the command and event bridge: window.__qs. The shell puts
// it into the main view's top frame before the page's own scripts (bridge.cpp).
//
// This file's text is one function expression, and nothing follows it: the
// shell calls it with the view's key and the two addresses of the asset scheme
// it uses, so the key stands in no function's source text. The function takes
// the built-ins it uses before any page script could replace them, and the key
// joins a message only as text, after the message itself is turned into text,
// so that no object carrying it ever reaches a hook of the page (toJSON, a
// setter or getter on a prototype, a replaced built-in).
//
// A long text among an invoke's arguments (a pattern to play) travels beside
// the message, not as a string inside the message's text: the message then
// goes as {envelope: its text, texts: [those texts]} and the envelope names
// them in "lifted". This spares escaping the text, carrying it escaped and
// lexing it back. Very long texts (a large pattern) go ahead of the message
// instead, each as the body of a POST to the asset scheme under an id drawn
// for it, with the key in a header: the script-message path copies them
// slowly. Once every body is received the message goes, its "lifted" naming
// the arguments and its "bodies" their ids. The request, too, is made with
// built-ins taken at the start and objects of no prototype, so that no hook of
// the page sees the key. (A text that is no well-formed UTF-16 stays in the
// message, where the back end refuses it as before.)
//
// The interface's typed wrapper is ui/src/lib/bridge.ts; the interface's type
// check (npm run check in ui/) reads this file against its Transport.

/**
 * @typedef {{ postMessage(message: string | { envelope: string, texts: string[] }): Promise<string> }} Channel
 * @typedef {import('../../../ui/src/lib/bridge.ts').BridgeEvent<unknown>} BridgeEvent
 * @typedef {{ event: string, handler: (record: BridgeEvent) => void }} Listener
 */

/**
 * @param {string} key the view's key, which every message and request carries
 * @param {string} bodies the address under which a very long text is posted: + its id
 * @param {string} answers the address under which a long answer is fetched: + its id
 */
(key, bodies, answers) => {
  const page = /** @type {Window & { __qs?: unknown, webkit?: { messageHandlers: { qs?: Channel } } }} */ (window);
  if (page.__qs || !page.webkit || !page.webkit.messageHandlers.qs) return;
  const channel = page.webkit.messageHandlers.qs;
  const send = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const keysOf = Object.keys;
  const prototypeOf = Object.getPrototypeOf;
  // Its descriptors, like the requests' options below, are objects of no prototype.
  const defineProperty = /** @type {(target: object, name: PropertyKey, descriptor: object) => object} */ (Object.defineProperty);
  const plainPrototype = Object.prototype;
  const wellFormed = /** @type {{ isWellFormed?: () => boolean }} */ (String.prototype).isWellFormed;
  const isWellFormed = wellFormed ? Function.prototype.call.bind(wellFormed) : () => false;
  const then = Function.prototype.call.bind(Promise.prototype.then);
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const textOf = Function.prototype.call.bind(Response.prototype.text);
  const encoder = new TextEncoder();
  const encode = Function.prototype.call.bind(TextEncoder.prototype.encode);
  // The bytes of the last very long text carried: the same pattern played again is not encoded again.
  /** @type {string | null} */
  let lastText = null;
  /** @type {Uint8Array | null} */
  let lastBytes = null;
  /** @param {string} text */
  const bytesOf = (text) => {
    if (text !== lastText) {
      lastBytes = encode(encoder, text);
      lastText = text;
    }
    return lastBytes;
  };
  const Waiting = Promise;
  const request = /** @type {(address: string, options: object) => Promise<Response>} */ (window.fetch.bind(window));
  const random = crypto.getRandomValues.bind(crypto);
  const Bytes = Uint8Array;
  const HEX = '0123456789abcdef';
  const LONG = 4096;
  const VERY_LONG = 256 * 1024;
  /** @type {Map<number, Listener>} */
  const listeners = new Map();
  let nextId = 1;
  /**
   * @param {object} target
   * @param {PropertyKey} index
   * @param {unknown} value
   */
  const put = (target, index, value) =>
    defineProperty(target, index, { __proto__: null, value, writable: true, enumerable: true, configurable: true });
  // The arguments with their long texts taken out, or null when there are none.
  /** @param {unknown} args */
  const lift = (args) => {
    if (args === null || typeof args !== 'object' || prototypeOf(args) !== plainPrototype) return null;
    const record = /** @type {Record<string, unknown>} */ (args);
    const names = keysOf(record);
    /** @type {Record<string, unknown> | null} */
    let rest = null;
    /** @type {string[]} */
    const lifted = [];
    /** @type {string[]} */
    const texts = [];
    let longest = 0;
    for (let i = 0; i < names.length; i++) {
      const value = record[names[i]];
      if (typeof value === 'string' && value.length >= LONG && isWellFormed(value)) {
        put(lifted, lifted.length, names[i]);
        put(texts, texts.length, value);
        if (value.length > longest) longest = value.length;
      } else {
        if (rest === null) rest = { __proto__: null };
        put(rest, names[i], value);
      }
    }
    if (texts.length === 0) return null;
    return { rest: rest === null ? { __proto__: null } : rest, lifted, texts, longest };
  };
  /**
   * @param {object} message
   * @param {string[]} [lifted]
   * @param {string | null} [ids] the bodies' ids, as the text of a list
   * @param {string[]} [texts]
   */
  const post = (message, lifted, ids, texts) => {
    const envelope = '{"key":"' + key + '","message":' + stringify(message) +
      (lifted ? ',"lifted":' + stringify(lifted) : '') + (ids ? ',"bodies":' + ids : '') + '}';
    return send(texts ? { envelope, texts } : envelope);
  };
  const drawId = () => {
    const bytes = random(new Bytes(16));
    let id = '';
    for (let i = 0; i < 16; i++) id += HEX[bytes[i] >> 4] + HEX[bytes[i] & 15];
    return id;
  };
  // Posts each text as a body; settles once all were received. The ids, as
  // the text of a list, go into `ids.list`: like the key, they reach no object
  // or function of the page.
  /**
   * @param {string} command
   * @param {string[]} names
   * @param {string[]} texts
   * @param {{ list: string }} ids
   * @returns {Promise<void>}
   */
  const carry = (command, names, texts, ids) => new Waiting((resolve, reject) => {
    let left = texts.length;
    for (let i = 0; i < texts.length; i++) {
      const id = drawId();
      ids.list += (i === 0 ? '"' : ',"') + id + '"';
      const sent = request(bodies + id, {
        __proto__: null,
        method: 'POST',
        headers: { __proto__: null, 'X-Qs-Key': key, 'X-Qs-Command': command, 'X-Qs-Argument': names[i] },
        body: bytesOf(texts[i]),
        cache: 'no-store',
        redirect: 'error',
      });
      then(sent, () => { if (--left === 0) resolve(); }, () => reject('bridge: a long argument was refused'));
    }
  });
  // The answer's value; a long one is fetched first, once, under the id the reply names.
  /** @param {string} text */
  const answerOf = (text) => {
    const answer = parse(text);
    if (hasOwn(answer, 'ok')) return answer.ok;
    if (hasOwn(answer, 'error')) throw answer.error;
    const fetched = request(answers + answer.fetch, {
      __proto__: null,
      headers: { __proto__: null, 'X-Qs-Key': key },
      cache: 'no-store',
      redirect: 'error',
    });
    return then(then(fetched, textOf), (/** @type {string} */ whole) => {
      const carried = parse(whole);
      if (hasOwn(carried, 'ok')) return carried.ok;
      throw carried.error;
    });
  };
  // What the interface expects of window.__qs, and the shell's own way in for events.
  /** @type {import('../../../ui/src/lib/bridge.ts').Transport & { __dispatch(event: string, payload: unknown): void }} */
  const bridge = {
    /**
     * @param {unknown} name
     * @param {unknown} [args]
     */
    invoke(name, args) {
      const parts = lift(args);
      const command = String(name);
      const message = { kind: 'invoke', name: command, args: args === undefined ? {} : parts ? parts.rest : args };
      const ids = { __proto__: null, list: '' };
      let posted;
      if (!parts) posted = post(message);
      else if (parts.longest < VERY_LONG) posted = post(message, parts.lifted, null, parts.texts);
      else posted = then(carry(command, parts.lifted, parts.texts, ids), () => post(message, parts.lifted, '[' + ids.list + ']'));
      return then(posted, answerOf);
    },
    /**
     * @param {unknown} event
     * @param {(record: BridgeEvent) => void} handler
     */
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event: String(event), handler });
      return id;
    },
    /** @param {number} id */
    unlisten(id) {
      listeners.delete(id);
    },
    /**
     * @param {unknown} event
     * @param {unknown} [payload]
     */
    emit(event, payload) {
      return post({ kind: 'emit', event: String(event), payload: payload === undefined ? null : payload })
        .then(() => undefined);
    },
    /**
     * @param {string} event
     * @param {unknown} payload
     */
    __dispatch(event, payload) {
      for (const { event: name, handler } of [...listeners.values()]) {
        if (name !== event) continue;
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__qs', { value: Object.freeze(bridge) });
}
