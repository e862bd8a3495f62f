// The script the shell puts into its own pages at document start: `window.velmoShell`, the
// page's only way to the launcher. Everything travels as JSON text through the script message
// handler `velmo`; the answer is an envelope {ok, value} or {ok: false, error}.
#pragma once

namespace velmo::shell {

// Turns page calls into promises and native events into handler calls. `invoke("x")` without
// arguments posts `{"kind":"command","name":"x","args":{}}`, while window and dialog calls post
// kind "shell"; `on_message` in shell.cpp routes on that kind, so both sides must agree on the
// names. A missing channel or arguments that cannot be serialized reject the promise instead of
// throwing. `PageSink` runs `__dispatch`, which walks a copy of the subscriptions: a handler
// removed during a dispatch is still called in that round, and one added waits for the next. A
// handler's exception is rethrown from a timer, so the remaining handlers still run.
// `window.confirm` returns a promise here, so callers must await it.
inline constexpr const char* kPageScript = R"JS((() => {
  "use strict";
  if (window.velmoShell) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmo;
  const text = (e) => (typeof e === "string" ? e : String((e && e.message) || e));
  const post = (kind, name, args) => {
    if (!channel) return Promise.reject("The launcher is not reachable from this page");
    let message;
    try {
      message = JSON.stringify({ kind, name, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(text(e));
    }
    return channel.postMessage(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (e) => { throw text(e); });
  };
  const listeners = new Map();
  const listen = (event, handler) => {
    let subscribed = listeners.get(event);
    if (!subscribed) {
      subscribed = new Set();
      listeners.set(event, subscribed);
    }
    // Each call is its own subscription, even for the same handler.
    const entry = { handler };
    subscribed.add(entry);
    return () => { subscribed.delete(entry); };
  };
  const dispatch = (event, payload) => {
    const subscribed = listeners.get(event);
    if (!subscribed) return;
    for (const entry of [...subscribed]) {
      try {
        entry.handler(payload);
      } catch (e) {
        setTimeout(() => { throw e; });
      }
    }
  };
  const op = (name) => () => post("shell", name, {});
  const api = Object.freeze({
    invoke: (name, args) => post("command", String(name), args),
    listen,
    window: Object.freeze({
      minimize: op("window.minimize"),
      toggleMaximize: op("window.toggleMaximize"),
      close: op("window.close"),
      startDragging: op("window.startDragging"),
      isMaximized: op("window.isMaximized"),
      isMinimized: op("window.isMinimized"),
      isHidden: op("window.isHidden"),
      isFocused: op("window.isFocused"),
    }),
    dialog: Object.freeze({
      open: (options) => post("shell", "dialog.open", options === undefined ? {} : options),
    }),
    alert: (message) => post("shell", "dialog.alert", { text: message === undefined ? "" : String(message) }),
    confirm: (message) => post("shell", "dialog.confirm", { text: message === undefined ? "" : String(message) }),
    __dispatch: dispatch,
  });
  Object.defineProperty(window, "velmoShell", { value: api, enumerable: true });
  window.alert = (message) => { api.alert(message).catch(() => {}); };
  window.confirm = (message) => api.confirm(message);
})();
)JS";

}  // namespace velmo::shell
