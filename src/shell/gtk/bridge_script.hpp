// The script the shell puts into the main view's top frame before the
// page's own scripts: window.__qs, the page side of the command and event
// bridge. It holds the view's key out of the page's reach (no function's
// source text contains it) and takes the built-ins it uses before any page
// script could replace them.
#pragma once

#include <string>

namespace qs::gtk {

inline constexpr const char* bridge_script_head = R"JS(
(() => {
  if (window.__qs || !window.webkit || !window.webkit.messageHandlers.qs) return;
  const key = ')JS";

inline constexpr const char* bridge_script_body = R"JS(';
  const channel = window.webkit.messageHandlers.qs;
  const send = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const listeners = new Map();
  let nextId = 1;
  const post = (message) => send(stringify({ ...message, key }));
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

// The script for a view whose key is `key` (hex digits only).
inline std::string bridge_script(const std::string& key) {
  return std::string(bridge_script_head) + key + bridge_script_body;
}

}  // namespace qs::gtk
