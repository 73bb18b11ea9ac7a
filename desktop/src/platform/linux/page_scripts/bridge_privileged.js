// The privileged half of the shell's page bridge. It runs in a script world of
// its own in the top frame, at document start: page script shares the
// document with it but never its globals, prototypes or objects, so the call
// key and the message port (which exists in this world only) stay out of the
// page's reach. The page's half, `shellBridge`, hands calls over as DOM events
// whose detail is a plain string, and gets its answers back the same way;
// nothing else crosses between the worlds.
(() => {
  "use strict";
  const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shellBridge;
  if (window !== window.top || !port) return;

  const callKey = "@QUORIN_CALL_KEY@";
  const channel = "@QUORIN_CHANNEL@";
  const requestEvent = channel + ":request";
  const answerEvent = channel + ":answer";
  const eventEvent = channel + ":event";
  const deliveredEvent = channel + ":delivered";
  const shellDragRegionAttribute = "@QUORIN_DRAG_REGION_ATTRIBUTE@";
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const post = port.postMessage.bind(port);
  const send = (type, detail) => window.dispatchEvent(new CustomEvent(type, { detail }));

  // Listener ids the shell handed out in this document, with their event names.
  const listeners = new Map();
  const deliveries = new Map();
  let nextDelivery = 1;

  function textOf(reason) {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  }

  // Posts one call: the key, the command as a JSON string and the argument
  // text, split by line feeds. Resolves with the shell's answer text (JSON).
  function call(command, argsText) {
    return post(callKey + "\n" + stringify(command) + "\n" + argsText).then(
      (answer) => (typeof answer === "string" ? answer : stringify({ ok: false, error: "no answer" })),
      (error) => stringify({ ok: false, error: textOf(error) }),
    );
  }

  // Keeps the listener table in step with what the shell admitted.
  function note(command, argsText, answerText) {
    if (command !== "event.listen" && command !== "event.unlisten") return;
    const answer = parse(answerText);
    if (!answer.ok) return;
    const args = parse(argsText);
    if (command === "event.listen") listeners.set(answer.value, String(args.event));
    else listeners.delete(args.id);
  }

  window.addEventListener(requestEvent, (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    let request;
    try {
      request = parse(detail);
    } catch (error) {
      return;
    }
    if (!Array.isArray(request) || request.length !== 3) return;
    const [id, command, argsText] = request;
    if (!Number.isSafeInteger(id) || typeof command !== "string" || typeof argsText !== "string") return;
    call(command, argsText).then((answerText) => {
      try {
        note(command, argsText, answerText);
      } catch (error) {
        // An answer the table cannot use changes nothing in it.
      }
      send(answerEvent, '{"id":' + id + ',"answer":' + answerText + "}");
    });
  });

  // The shell hands events over through this one entry point; the page hears
  // an event only through listeners the shell admitted in this document. The
  // promise settles once the page's handlers have finished.
  function deliver(event, payloadText) {
    const ids = [];
    for (const [id, name] of listeners) if (name === event) ids.push(id);
    if (ids.length === 0) return undefined;
    const delivery = nextDelivery++;
    return new Promise((resolve) => {
      deliveries.set(delivery, resolve);
      send(eventEvent, stringify({ delivery, event, ids }).slice(0, -1) + ',"payload":' + payloadText + "}");
    });
  }
  Object.defineProperty(window, "__quorinDeliver", { value: deliver });

  window.addEventListener(deliveredEvent, (event) => {
    const delivery = Number(event.detail);
    const resolve = deliveries.get(delivery);
    if (!resolve) return;
    deliveries.delete(delivery);
    resolve();
  });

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
      call(press.detail === 1 ? "window.start_dragging" : "window.internal_toggle_maximize", "{}");
    },
    true,
  );
})();
