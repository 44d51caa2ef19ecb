// The script the shell puts into the main view before the page's own
// scripts: window.__qs, the page side of the command and event bridge.
#pragma once

namespace qs::gtk {

inline constexpr const char* bridge_script = R"JS(
(() => {
  if (window.__qs || !window.webkit || !window.webkit.messageHandlers.qs) return;
  const channel = window.webkit.messageHandlers.qs;
  const listeners = new Map();
  let nextId = 1;
  const post = (message) => channel.postMessage(JSON.stringify(message));
  const bridge = {
    invoke(name, args) {
      const message = { kind: 'invoke', name: String(name), args: args === undefined ? {} : args };
      return post(message).then((text) => {
        const answer = JSON.parse(text);
        if (Object.prototype.hasOwnProperty.call(answer, 'ok')) return answer.ok;
        throw answer.error;
      });
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event: String(event), handler });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    emit(event, payload) {
      return post({ kind: 'emit', event: String(event), payload: payload === undefined ? null : payload })
        .then(() => undefined);
    },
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
})();
)JS";

}  // namespace qs::gtk
