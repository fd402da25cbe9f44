// Injected at document start into the app's own page (top frame only).
// Defines window.__CORVANE_HOST__: invoke/listen over one script-message channel.
(function () {
  "use strict";
  if (window.__CORVANE_HOST__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.cv;
  if (!channel) return;
  // A fresh nonce per page: replies meant for an earlier page are ignored.
  const nonce = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const pending = new Map();
  const listeners = new Map(); // event -> Map(listenerId -> handler)
  let nextId = 1;

  // The host refuses longer messages unread; saying so here spares copying them across.
  // A UTF-16 length over the limit means at least as many UTF-8 bytes.
  const MAX_MESSAGE = 16 * 1024 * 1024;

  function post(message) {
    const text = JSON.stringify(Object.assign({ nonce: nonce }, message));
    if (text.length > MAX_MESSAGE) throw new Error("invalid args payload: the message is larger than 16 MiB");
    channel.postMessage(text);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      const id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        post({ kind: "invoke", id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (err) {
        pending.delete(id);
        reject(String(err && err.message ? err.message : err));
      }
    });
  }

  function listen(event, handler) {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Map()));
    const listenerId = nextId++;
    set.set(listenerId, handler);
    return invoke("plugin:event|listen", { event: name, handler: listenerId }).then(function () {
      return function unlisten() {
        const current = listeners.get(name);
        if (current) current.delete(listenerId);
        return invoke("plugin:event|unlisten", { event: name, eventId: listenerId }).catch(function () {});
      };
    });
  }

  // Called by the host. A reply's value comes as itself; __replyText hands over the value's
  // JSON text instead, for values that a script literal would not read back the same.
  function reply(forNonce, id, ok, value) {
    if (forNonce !== nonce) return;
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    (ok ? entry.resolve : entry.reject)(value);
  }

  function replyText(forNonce, id, ok, payloadJson) {
    if (forNonce !== nonce || !pending.has(id)) return;
    let value;
    try {
      value = JSON.parse(payloadJson);
    } catch (err) {
      reply(forNonce, id, false, "invalid reply from host");
      return;
    }
    reply(forNonce, id, ok, value);
  }

  function emit(forNonce, event, payload) {
    if (forNonce !== nonce) return;
    const set = listeners.get(event);
    if (!set) return;
    set.forEach(function (handler) {
      try { handler({ event: event, payload: payload }); } catch (err) { console.error(err); }
    });
  }

  function emitText(forNonce, event, payloadJson) {
    let payload = null;
    try { payload = JSON.parse(payloadJson); } catch (err) { payload = null; }
    emit(forNonce, event, payload);
  }

  Object.defineProperty(window, "__CORVANE_HOST__", {
    value: Object.freeze({
      isDesktop: true,
      platform: "__CV_PLATFORM__",
      invoke: invoke,
      listen: listen,
      __reply: reply,
      __replyText: replyText,
      __emit: emit,
      __emitText: emitText,
    }),
    writable: false,
    configurable: false,
  });

  // Drag regions: a press on an element marked data-drag-region moves the window once the
  // pointer moves; a double press toggles maximize, exactly once per double click. The move
  // starts on the first motion, not on the press: a window-manager move grabs the pointer,
  // and the page would then never see the release that makes the next press a double click.
  let dragArmed = false;
  document.addEventListener("mousedown", function (e) {
    dragArmed = false;
    if (e.button !== 0) return;
    const el = e.target;
    if (!(el instanceof Element) || !el.hasAttribute("data-drag-region")) return;
    if (e.detail === 2) {
      e.preventDefault();
      invoke("plugin:window|internal_toggle_maximize", {}).catch(function () {});
    } else if (e.detail === 1) {
      dragArmed = true;
    }
  }, true);
  document.addEventListener("mousemove", function (e) {
    if (!dragArmed) return;
    dragArmed = false;
    if ((e.buttons & 1) === 1) invoke("plugin:window|start_dragging", {}).catch(function () {});
  }, true);
  document.addEventListener("mouseup", function () { dragArmed = false; }, true);

  // Links: target _blank (or Ctrl/Shift held) with a web, mail or phone address go to the
  // system browser; the page itself never navigates away.
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest("a") : null;
    if (!a || !a.href) return;
    // The anchor's own target attribute, even an empty one, wins over the base element's.
    const base = document.querySelector("base[target]");
    const target = a.hasAttribute("target") ? a.getAttribute("target") : base ? base.getAttribute("target") : "";
    // Browsing-context keywords are matched without regard to case ("_BLANK" is "_blank").
    if (!(String(target).toLowerCase() === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(a.href, document.baseURI); } catch (err) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(function () {});
  });

  // Files dragged in from outside never become the page.
  function refuseFileDrag(e) {
    const types = e.dataTransfer ? Array.prototype.slice.call(e.dataTransfer.types || []) : [];
    if (types.indexOf("Files") >= 0) {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
    }
  }
  window.addEventListener("dragover", refuseFileDrag, true);
  window.addEventListener("drop", refuseFileDrag, true);

  post({ kind: "hello" });
})();
