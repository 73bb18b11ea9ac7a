// The shell's page bridge: defines `shellBridge` in the top frame of every page
// of the shell's window. It runs at document start, before any page script, and
// keeps what it needs (the call key, the message port, JSON) in this closure so
// that later page scripts cannot read or replace them.
(() => {
  "use strict";
  if (window !== window.top || window.shellBridge !== undefined) return;
  const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shellBridge;
  if (!port) return;

  const callKey = "@QUORIN_CALL_KEY@";
  const windowLabel = "main";
  const shellDragRegionAttribute = "data-shell-drag-region";
  const post = port.postMessage.bind(port);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listeners = new Map();

  function textOf(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  }

  // Every call is answered once: resolved with the JSON result, or rejected
  // with one plain text, never an Error object.
  function invoke(command, args) {
    let message;
    try {
      message = stringify({ key: callKey, cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(textOf(error));
    }
    return post(message).then(
      (answer) => {
        const reply = parse(answer);
        if (reply.ok) return reply.value;
        throw reply.error;
      },
      (error) => {
        throw textOf(error);
      },
    );
  }

  function listen(event, handler) {
    return invoke("event.listen", { event, windowLabel }).then((id) => {
      listeners.set(id, { event: String(event), handler });
      return () => {
        listeners.delete(id);
        return invoke("event.unlisten", { event, id });
      };
    });
  }

  // Returns a promise that settles once every handler has finished, so that
  // the shell can let the last events of a session reach their pages.
  function deliver(event, payloadText) {
    let payload;
    try {
      payload = parse(payloadText);
    } catch (error) {
      return undefined;
    }
    const running = [];
    for (const [id, listener] of listeners) {
      if (listener.event !== event) continue;
      try {
        running.push(Promise.resolve(listener.handler({ event, id, payload })));
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
    return Promise.allSettled(running).then(() => undefined);
  }
  // The shell hands events over through this one entry point.
  Object.defineProperty(window, "__shellBridgeDeliver", { value: deliver, writable: false, configurable: false });

  const windowQueries = {
    getAllWindows: "window.get_all_windows",
    scaleFactor: "window.scale_factor",
    innerPosition: "window.inner_position",
    outerPosition: "window.outer_position",
    innerSize: "window.inner_size",
    outerSize: "window.outer_size",
    isFullscreen: "window.is_fullscreen",
    isMinimized: "window.is_minimized",
    isMaximized: "window.is_maximized",
    isFocused: "window.is_focused",
    isDecorated: "window.is_decorated",
    isResizable: "window.is_resizable",
    isMaximizable: "window.is_maximizable",
    isMinimizable: "window.is_minimizable",
    isClosable: "window.is_closable",
    isVisible: "window.is_visible",
    isEnabled: "window.is_enabled",
    isAlwaysOnTop: "window.is_always_on_top",
    title: "window.title",
    currentMonitor: "window.current_monitor",
    primaryMonitor: "window.primary_monitor",
    availableMonitors: "window.available_monitors",
    cursorPosition: "window.cursor_position",
    theme: "window.theme",
    activityName: "window.activity_name",
    sceneIdentifier: "window.scene_identifier",
  };
  const currentWindow = {
    label: windowLabel,
    minimize: () => invoke("window.minimize"),
    toggleMaximize: () => invoke("window.toggle_maximize"),
    close: () => invoke("window.close"),
    startDragging: () => invoke("window.start_dragging"),
    monitorFromPoint: (x, y) => invoke("window.monitor_from_point", { x, y }),
  };
  for (const [name, command] of Object.entries(windowQueries)) currentWindow[name] = () => invoke(command);

  window.shellBridge = {
    invoke,
    listen,
    emit: (event, payload) => invoke("event.emit", { event, payload }),
    emitTo: (target, event, payload) => invoke("event.emit_to", { target, event, payload }),
    window: currentWindow,
    shellDragRegionAttribute,
  };

  // Drag areas: a press of the primary button in an element marked with the
  // drag-region attribute moves the window; the second press of a double
  // click toggles maximise.
  const clickableTags = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
  const clickableRoles = new Set(["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"]);

  function isClickable(element) {
    if (clickableTags.has(element.tagName)) return true;
    if (element.hasAttribute("contenteditable") && element.getAttribute("contenteditable") !== "false") return true;
    if (element.hasAttribute("tabindex") && element.getAttribute("tabindex") !== "-1") return true;
    return clickableRoles.has(element.getAttribute("role"));
  }

  function pressIsInDragArea(pressed) {
    for (let node = pressed; node; node = node.parentNode) {
      if (!(node instanceof HTMLElement)) continue;
      if (!node.hasAttribute(shellDragRegionAttribute)) {
        if (isClickable(node)) return false;
        continue;
      }
      const value = node.getAttribute(shellDragRegionAttribute);
      if (value === "false") return false;
      if (value === "deep") return true;
      if (value === "" || value === "true") return node === pressed;
    }
    return false;
  }

  document.addEventListener(
    "mousedown",
    (press) => {
      if (press.button !== 0 || (press.detail !== 1 && press.detail !== 2)) return;
      if (!pressIsInDragArea(press.target)) return;
      press.preventDefault();
      press.stopImmediatePropagation();
      const command = press.detail === 1 ? "window.start_dragging" : "window.internal_toggle_maximize";
      invoke(command).catch(() => {});
    },
    true,
  );
})();
