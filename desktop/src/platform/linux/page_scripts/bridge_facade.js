// The page's half of the shell's page bridge: `shellBridge`, defined in the
// top frame of every page at document start, before any page script. It holds
// nothing secret: it turns each call into a plain string for the bridge's
// privileged half, which runs in a script world of its own, and turns the
// answers back into promises. What it uses is taken before page script runs,
// so a page that later replaces globals or prototypes changes nothing here.
(() => {
  "use strict";
  if (window !== window.top || window.shellBridge !== undefined) return;

  const channel = "@QUORIN_CHANNEL@";
  const requestEvent = channel + ":request";
  const answerEvent = channel + ":answer";
  const eventEvent = channel + ":event";
  const deliveredEvent = channel + ":delivered";
  const windowLabel = "main";
  const shellDragRegionAttribute = "@QUORIN_DRAG_REGION_ATTRIBUTE@";

  const callOf = Function.prototype.call.bind(Function.prototype.call);
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const entries = Object.entries;
  const isArray = Array.isArray;
  const PromiseOf = Promise;
  const allSettled = Promise.allSettled.bind(Promise);
  const resolved = Promise.resolve.bind(Promise);
  const rejected = Promise.reject.bind(Promise);
  const thenOf = Promise.prototype.then;
  const StringOf = String;
  const CustomEventOf = CustomEvent;
  const setTimeoutOf = setTimeout;
  const send = (type, detail) =>
    callOf(dispatchEvent, window, new CustomEventOf(type, { __proto__: null, detail }));

  // Calls waiting for their answer, and the page's listeners, by id.
  const waiting = { __proto__: null };
  const handlers = { __proto__: null };
  let nextCall = 1;

  function textOf(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return StringOf(reason);
  }

  // Every call is answered once: resolved with the JSON result (after
  // `settle`, when given, has turned it into the caller's value), or rejected
  // with one plain text, never an Error object.
  function request(command, args, settle) {
    let detail;
    const id = nextCall++;
    try {
      detail = stringify([id, StringOf(command), stringify(args === undefined ? {} : args) ?? "null"]);
    } catch (error) {
      return rejected(textOf(error));
    }
    return new PromiseOf((resolve, reject) => {
      waiting[id] = { __proto__: null, resolve, reject, settle };
      send(requestEvent, detail);
    });
  }

  callOf(addEventListener, window, answerEvent, (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    let reply;
    try {
      reply = parse(detail);
    } catch (error) {
      return;
    }
    const answer = reply && reply.answer;
    const call = answer && typeof answer === "object" && waiting[reply.id];
    if (!call) return;
    delete waiting[reply.id];
    if (answer.ok !== true) return call.reject(textOf(answer.error));
    try {
      call.resolve(call.settle ? call.settle(answer.value) : answer.value);
    } catch (error) {
      call.reject(textOf(error));
    }
  });

  const invoke = (command, args) => request(command, args);

  // The handler is kept when the shell's answer arrives, not in a promise
  // callback: the shell hands events only to listeners it admitted.
  function listen(event, handler) {
    return request("event.listen", { event, windowLabel }, (id) => {
      handlers[id] = { __proto__: null, event: StringOf(event), handler };
      return () => {
        delete handlers[id];
        return request("event.unlisten", { event, id });
      };
    });
  }

  callOf(addEventListener, window, eventEvent, (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    let delivery;
    try {
      delivery = parse(detail);
    } catch (error) {
      return;
    }
    if (!delivery || typeof delivery !== "object") return;
    const running = [];
    const ids = isArray(delivery.ids) ? delivery.ids : [];
    for (let index = 0; index < ids.length; index++) {
      const listener = handlers[ids[index]];
      if (!listener || listener.event !== delivery.event) continue;
      try {
        running[running.length] = resolved(
          listener.handler({ event: delivery.event, id: ids[index], payload: delivery.payload }),
        );
      } catch (error) {
        setTimeoutOf(() => {
          throw error;
        });
      }
    }
    // Tells the shell when the handlers have finished, so that the last events
    // of a session reach their page before the program ends.
    callOf(thenOf, allSettled(running), () => send(deliveredEvent, StringOf(delivery.delivery)));
  });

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
  for (const [name, command] of entries(windowQueries)) currentWindow[name] = () => invoke(command);

  const bridge = {
    invoke,
    listen,
    emit: (event, payload) => invoke("event.emit", { event, payload }),
    emitTo: (target, event, payload) => invoke("event.emit_to", { target, event, payload }),
    window: freeze(currentWindow),
    shellDragRegionAttribute,
  };
  // The page services' parts of `shellBridge`, each a function of the bridge
  // and invoke.
  const pageServices = [/*@QUORIN_PAGE_SERVICES@*/];
  for (const install of pageServices) install(bridge, invoke);
  defineProperty(window, "shellBridge", { value: freeze(bridge), enumerable: true });
})();
