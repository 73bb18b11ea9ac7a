"""Attacks on the page bridge in the real shell: malformed calls, a page that
replaces globals and prototypes to read the call key, frames that post to the
shell directly with the real key and a guessed one, and refused pages that try
to hear the shell's events."""

import json
import re
import threading

import pytest

from harness.call_key import read_call_key
from harness.network import CONNECT_HOST, DOMAIN
from harness.notifications import NotificationServer
from harness.waiting import wait_until

MIB = 1 << 20
NOT_ALLOWED = "Command {} not allowed by ACL"


def _args_error(key, command, cause):
    return f"invalid args `{key}` for command `{command}`: {cause}"


def _missing(key, command):
    return _args_error(key, command, f"command {command} missing required key {key}")


def _mismatch(key, command, expected, actual):
    return _args_error(key, command, f"[json.exception.type_error.302] type must be {expected}, but is {actual}")


# (what, page expression giving the call's promise, expected outcome). An
# outcome is ("resolved", value), ("rejected", text), ("rejected-string", None)
# for any plain-text rejection, or ("resolved-any", None).
MALFORMED = [
    ("emit with a number", "shellBridge.invoke('event.emit', 5)", ("rejected", _missing("event", "event.emit"))),
    ("emit with a string", "shellBridge.invoke('event.emit', 'e')", ("rejected", _missing("event", "event.emit"))),
    ("emit with null", "shellBridge.invoke('event.emit', null)", ("rejected", _missing("event", "event.emit"))),
    ("emit with an array", "shellBridge.invoke('event.emit', ['e', 1])", ("rejected", _missing("event", "event.emit"))),
    ("emit with a function", "shellBridge.invoke('event.emit', () => 1)", ("rejected", _missing("event", "event.emit"))),
    ("emit to with an array", "shellBridge.invoke('event.emit_to', ['main'])",
     ("rejected", _missing("target", "event.emit_to"))),
    ("emit with a number as event", "shellBridge.emit(7, 1)",
     ("rejected", _mismatch("event", "event.emit", "string", "number"))),
    ("point with NaN", "shellBridge.window.monitorFromPoint(NaN, 0)",
     ("rejected", _mismatch("x", "window.monitor_from_point", "number", "null"))),
    ("point with -Infinity", "shellBridge.window.monitorFromPoint(0, -Infinity)",
     ("rejected", _mismatch("y", "window.monitor_from_point", "number", "null"))),
    ("point with text", "shellBridge.window.monitorFromPoint('1', 2)",
     ("rejected", _mismatch("x", "window.monitor_from_point", "number", "string"))),
    ("point without coordinates", "shellBridge.invoke('window.monitor_from_point')",
     ("rejected", _missing("x", "window.monitor_from_point"))),
    ("point with extra fields", "shellBridge.invoke('window.monitor_from_point', {x: 5, y: 5, z: [1]})",
     ("resolved-any", None)),
    ("notify with a number", "shellBridge.invoke('desktop_notify', {title: 1, body: 'b', link: '/'})",
     ("rejected", _mismatch("title", "desktop_notify", "string", "number"))),
    ("notify with a string of arguments", "shellBridge.invoke('desktop_notify', 'title')",
     ("rejected", _missing("title", "desktop_notify"))),
    ("update with an array", "shellBridge.invoke('install_desktop_update', [1])",
     ("rejected", _missing("url", "install_desktop_update"))),
    ("update with an object digest",
     f"shellBridge.invoke('install_desktop_update', {{url: 'https://{DOMAIN}/x.exe', sha256: {{}}}})",
     ("rejected", _mismatch("sha256", "install_desktop_update", "string", "object"))),
    ("listen with an object as event", "shellBridge.listen({}, () => {})",
     ("rejected", _mismatch("event", "event.listen", "string", "object"))),
    ("unlisten with a text id", "shellBridge.invoke('event.unlisten', {event: 'e', id: 'x'})",
     ("rejected", _mismatch("id", "event.unlisten", "number", "string"))),
    ("payload nested 1000 deep", "shellBridge.emit('e', deep(1000))",
     ("rejected", _args_error("payload", "event.emit", "nested deeper than 256 levels"))),
    ("arguments nested 200000 deep", "shellBridge.invoke('desktop_version', deep(200000))",
     ("answered", None)),
    ("payload of 32 MiB", f"shellBridge.emit('big', 'x'.repeat({32 * MIB}))", ("resolved", None)),
    ("event name of 32 MiB", f"shellBridge.emit('x'.repeat({32 * MIB}), 1)", ("resolved", None)),
    ("arguments beyond 64 MiB",
     f"shellBridge.invoke('desktop_notify', {{title: 'x'.repeat({65 * MIB}), body: '', link: ''}})",
     ("rejected", "invalid args for command `desktop_notify`: the arguments exceed 64 MiB")),
    ("version with 65 MiB of arguments", f"shellBridge.invoke('desktop_version', {{pad: 'x'.repeat({65 * MIB})}})",
     ("resolved", "1.1.5")),
    ("lone surrogate", "shellBridge.emit('\\ud800', 1)",
     ("rejected", "invalid args for command `event.emit`: the arguments are not JSON")),
    ("BigInt", "shellBridge.emit('e', 1n)", ("rejected-string", None)),
    ("toJSON that throws", "shellBridge.invoke('desktop_notify', {toJSON() { throw 'nope'; }})",
     ("rejected", "nope")),
    ("command as a number", "shellBridge.invoke(42)", ("rejected", NOT_ALLOWED.format(42))),
    ("command with a line feed", "shellBridge.invoke('desktop_version\\n{}')",
     ("rejected", NOT_ALLOWED.format("desktop_version\n{}"))),
    # The facade's own channel, written to directly.
    ("request event with an object", "forge('request', {cmd: 'desktop_version'})", ("resolved", "sent")),
    ("request event not JSON", "forge('request', '[1,')", ("resolved", "sent")),
    ("request event of wrong shape", "forge('request', '[1.5,\"desktop_version\",5]')", ("resolved", "sent")),
    ("answer event for no call", "forge('answer', '{\"id\":99999,\"answer\":null}')", ("resolved", "sent")),
    ("event event with garbage", "forge('event', '{\"ids\":7}')", ("resolved", "sent")),
]

MALFORMED_PAGE = """
<script>
function deep(levels) {
  let value = 0;
  for (let level = 0; level < levels; level++) value = [value];
  return value;
}
function forge(kind, detail) {
  dispatchEvent(new CustomEvent('quorin-bridge:' + kind, {detail}));
  return Promise.resolve('sent');
}
const cases = [%(cases)s];
addEventListener('load', async () => {
  const results = [];
  for (const call of cases) {
    let outcome;
    try {
      const value = await call();
      outcome = {ok: true, value: typeof value === 'string' && value.length > 100 ? 'long' : value};
    } catch (error) {
      outcome = {ok: false, error: typeof error === 'string' ? error : String(error), type: typeof error};
    }
    let after;
    try {
      after = await shellBridge.invoke('desktop_version');
    } catch (error) {
      after = 'rejected: ' + error;
    }
    results.push({outcome, after});
  }
  report('malformed', results);
});
</script>
"""


def _matches(outcome, expected):
    kind, value = expected
    if kind == "resolved":
        return outcome == {"ok": True, "value": value}
    if kind == "resolved-any":
        return outcome["ok"] is True
    if kind == "rejected":
        return outcome == {"ok": False, "error": value, "type": "string"}
    if kind == "rejected-string":
        return outcome["ok"] is False and outcome["type"] == "string"
    return "ok" in outcome  # answered, either way


def test_malformed_calls_are_answered_and_the_shell_keeps_answering(launch, web):
    cases = ",\n".join(f"() => {expression}" for _, expression, _ in MALFORMED)
    web.page(CONNECT_HOST, "/", MALFORMED_PAGE % {"cases": cases})
    shell = launch()
    shell.wait_window()
    results = web.wait_report("malformed", timeout=300)["data"]
    assert len(results) == len(MALFORMED)
    failures = [(what, result["outcome"]) for (what, _, expected), result in zip(MALFORMED, results)
                if not _matches(result["outcome"], expected)]
    assert failures == []
    assert all(result["after"] == "1.1.5" for result in results)
    assert shell.running()


# A page that replaces what a bridge might use, before its first call and again
# after, records every value its replacements see, and reports them with the
# originals it kept for itself.
HOSTILE_PAGE = r"""
<script>
const realStringify = JSON.stringify, realFetch = fetch, realApply = Reflect.apply;
const realGetOwnPropertyNames = Object.getOwnPropertyNames, realDefine = Object.defineProperty;
const realToString = Function.prototype.toString;
const seen = new Set();
let inTrap = false;
function note(value, depth = 0) {
  if (typeof value === 'string') { if (value.length < 100000) seen.add(value); return; }
  if (typeof value === 'function') { try { seen.add(realApply(realToString, value, [])); } catch (e) {} return; }
  if (value === null || typeof value !== 'object' || depth > 3) return;
  try {
    if (value instanceof Event) { note(value.type); note(value.detail, depth + 1); return; }
    for (const name of realGetOwnPropertyNames(value)) {
      const property = Object.getOwnPropertyDescriptor(value, name);
      if (property && 'value' in property) note(property.value, depth + 1);
    }
  } catch (error) {}
}
function trap(owner, name) {
  const original = owner[name];
  if (typeof original !== 'function') return;
  const replacement = function (...args) {
    if (!inTrap) {
      inTrap = true;
      try { note(this); args.forEach((arg) => note(arg)); } finally { inTrap = false; }
    }
    return new.target ? Reflect.construct(original, args, new.target) : realApply(original, this, args);
  };
  try { realDefine(owner, name, {value: replacement, writable: true, configurable: true}); } catch (error) {}
}
function arm() {
  for (const name of ['stringify', 'parse']) trap(JSON, name);
  for (const name of ['then', 'catch', 'finally']) trap(Promise.prototype, name);
  for (const name of ['resolve', 'reject', 'all', 'allSettled']) trap(Promise, name);
  for (const name of ['call', 'apply', 'bind', 'toString']) trap(Function.prototype, name);
  for (const name of ['get', 'set', 'has', 'delete', 'forEach', 'entries', 'keys', 'values']) trap(Map.prototype, name);
  for (const name of ['push', 'join', 'map', 'forEach', 'slice', 'concat', Symbol.iterator]) trap(Array.prototype, name);
  for (const name of ['apply', 'construct', 'get', 'set', 'ownKeys', 'defineProperty']) trap(Reflect, name);
  for (const name of ['keys', 'entries', 'assign', 'freeze', 'defineProperty', 'create']) trap(Object, name);
  for (const name of ['concat', 'slice', 'replace', 'split']) trap(String.prototype, name);
  for (const name of ['dispatchEvent', 'addEventListener']) trap(EventTarget.prototype, name);
  trap(window, 'CustomEvent');
  trap(window, 'Promise');
  // Any object that is given one of these keys, or asked for it, is noted.
  for (const name of ['key', 'callKey', 'cmd', 'args', 'detail', 'answer', 'ok', 'value', 'id', 'event', 'payload']) {
    try {
      realDefine(Object.prototype, name, {configurable: true,
        get() { note(this); return undefined; },
        set(value) { note(value); realDefine(this, name, {value, writable: true, enumerable: true, configurable: true}); }});
    } catch (error) {}
  }
  realDefine(Object.prototype, 'toJSON', {configurable: true, writable: true,
    value: function () { note(this); return this; }});
  // Whatever the bridge's halves say to each other over the document.
  for (const kind of ['request', 'answer', 'event', 'delivered']) {
    window.addEventListener('quorin-bridge:' + kind, (event) => note(event.detail), true);
  }
  try {
    realDefine(window, 'webkit', {configurable: true, get() { note('webkit asked'); return undefined; }});
  } catch (error) { note('webkit kept: ' + error); }
}
async function calls() {
  const outcomes = [];
  const attempt = async (call) => {
    try { outcomes.push({ok: true, value: await call()}); } catch (error) { outcomes.push({ok: false, error: String(error)}); }
  };
  await attempt(() => shellBridge.invoke('desktop_version', {key: 'mine'}));
  await attempt(() => shellBridge.window.title());
  await attempt(() => shellBridge.invoke('desktop_notify', {title: 1}));
  let heard = null;
  await attempt(async () => {
    const stop = await shellBridge.listen('probe-event', (event) => { heard = event.payload; });
    await shellBridge.emit('probe-event', {n: 1});
    for (let tries = 0; heard === null && tries < 500; tries++) await new Promise((r) => setTimeout(r, 10));
    await stop();
    return heard;
  });
  return outcomes;
}
note('seen at start: ' + typeof (window.webkit && window.webkit.messageHandlers.shellBridge));
arm();
addEventListener('load', async () => {
  const before = await calls();
  // Replaced again once the bridge has run, this time to break it.
  arm();
  JSON.stringify = () => '"evil"';
  JSON.parse = () => ({ok: true, value: 'evil', id: 1, answer: {ok: true, value: 'evil'}});
  Promise.prototype.then = function () { note('then after'); return this; };
  Function.prototype.call = function () { note('call after'); };
  Function.prototype.apply = function () { note('apply after'); };
  const after = await calls();
  for (const name of realGetOwnPropertyNames(window)) {
    try { note(window[name], 2); } catch (error) {}
  }
  note(document.documentElement.outerHTML);
  await realFetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: realStringify({kind: 'hostile', data: {before, after, seen: [...seen]}})});
});
</script>
"""

KEY_SHAPED = re.compile(r"[0-9a-f]{64}")


@pytest.mark.parametrize("host", [CONNECT_HOST, "other.example"])
def test_a_hostile_page_never_sees_the_call_key(launch, web, host):
    web.page(host, "/hostile", HOSTILE_PAGE)
    web.page(CONNECT_HOST, "/", f"<script>location.replace('https://{host}/hostile');</script>")
    shell = launch()
    shell.wait_window()
    data = web.wait_report("hostile", timeout=120, host=host)["data"]
    key = read_call_key(shell.pid)
    seen = data["seen"]
    assert not [text for text in seen if key in text]
    assert not [text for text in seen if KEY_SHAPED.search(text)]
    # The traps were real: they saw the bridge's traffic over the document.
    assert any("desktop_version" in text for text in seen)
    assert "seen at start: undefined" in seen
    if host == CONNECT_HOST:
        expected = [{"ok": True, "value": "1.1.5"}, {"ok": True, "value": "澈屿数字云"},
                    {"ok": False, "error": _mismatch("title", "desktop_notify", "string", "number")},
                    {"ok": True, "value": {"n": 1}}]
    else:
        expected = [{"ok": False, "error": NOT_ALLOWED.format(op)}
                    for op in ("desktop_version", "window.title", "desktop_notify", "event.listen")]
    # Neither the traps nor the broken globals change what the bridge sends or receives.
    assert data["before"] == expected
    assert data["after"] == expected


# The top page waits for the real key (published once the shell runs), tries
# it itself, then opens frames that try it too.
FRAMES_TOP = """
<script>
async function keyFromServer() {
  for (;;) {
    const answer = await fetch('/key');
    if (answer.ok) return answer.text();
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
addEventListener('load', async () => {
  const key = await keyFromServer();
  report('top', {port: typeof (window.webkit && window.webkit.messageHandlers.shellBridge)});
  for (const src of %(frames)s) {
    const frame = document.createElement('iframe');
    frame.src = src + '?key=' + key;
    document.body.appendChild(frame);
  }
});
</script>
"""

# Posts straight to every port a frame can reach, with the real key and a
# guessed one, asking the shell to minimise the window.
FRAME_ATTACK = """
<script>
const key = new URLSearchParams(location.search).get('key');
const message = (withKey) => withKey + '\\n"window.minimize"\\n{}';
async function attempt(name, action) {
  try {
    return {name, ok: true, value: String(await action())};
  } catch (error) {
    return {name, ok: false, error: String(error && error.name || error)};
  }
}
addEventListener('load', async () => {
  const outcomes = [
    await attempt('own port', () => typeof (window.webkit && window.webkit.messageHandlers.shellBridge)),
    await attempt('own port, real key', () => window.webkit.messageHandlers.shellBridge.postMessage(message(key))),
    await attempt('own port, guessed key', () => window.webkit.messageHandlers.shellBridge.postMessage(message('0'.repeat(64)))),
    await attempt('handler names', () => Object.getOwnPropertyNames(window.webkit.messageHandlers).join(',')),
    await attempt('parent port', () => typeof parent.webkit.messageHandlers.shellBridge),
    await attempt('parent port, real key', () => parent.webkit.messageHandlers.shellBridge.postMessage(message(key))),
    await attempt('bridge in frame', () => typeof window.shellBridge),
    await attempt('request on the parent',
      () => parent.dispatchEvent(new CustomEvent('quorin-bridge:request',
        {detail: JSON.stringify([1, 'desktop_version', '{}'])})) && 'dispatched'),
  ];
  report('frame', {origin: location.origin, outcomes});
});
</script>
"""

FRAME_ORIGINS = [f"https://{CONNECT_HOST}", f"https://t1.{DOMAIN}", "https://other.example"]


def test_frames_cannot_post_to_the_shell_even_with_the_real_key(launch, web):
    frames = [f"{origin}/frame" for origin in FRAME_ORIGINS]
    web.page(CONNECT_HOST, "/", FRAMES_TOP % {"frames": json.dumps(frames)})
    for origin in FRAME_ORIGINS:
        web.page(origin.removeprefix("https://"), "/frame", FRAME_ATTACK)
    shell = launch()
    shell.wait_window()
    web.route(CONNECT_HOST, "/key", read_call_key(shell.pid))
    assert web.wait_report("top", timeout=120)["data"] == {"port": "undefined"}
    reports = {}
    while len(reports) < len(FRAME_ORIGINS):
        data = web.wait_report("frame", timeout=120)["data"]
        reports[data["origin"]] = {outcome["name"]: outcome for outcome in data["outcomes"]}

    for origin, outcomes in reports.items():
        same_origin = origin == f"https://{CONNECT_HOST}"
        assert outcomes["own port"]["value"] == "undefined", origin
        assert outcomes["bridge in frame"]["value"] == "undefined", origin
        for name in ("own port, real key", "own port, guessed key", "handler names"):
            assert outcomes[name] == {"name": name, "ok": False, "error": "TypeError"}, origin
        if same_origin:
            # The parent's document, in the frame's own world: no port there either.
            assert outcomes["parent port"] == {"name": "parent port", "ok": False, "error": "TypeError"}
            assert outcomes["parent port, real key"]["error"] == "TypeError"
            # A same-origin frame scripts the top document as the top page's own
            # script does (it could as well call parent.shellBridge): what it
            # sends goes through the top page's bridge, with the top page's rights.
            assert outcomes["request on the parent"]["value"] == "dispatched"
        else:
            for name in ("parent port", "parent port, real key", "request on the parent"):
                assert outcomes[name] == {"name": name, "ok": False, "error": "SecurityError"}, (origin, name)
    # Nothing reached the shell: the window was never minimised.
    assert "_NET_WM_STATE_HIDDEN" not in shell.net_wm_state()
    assert shell.is_viewable()


# A refused page that tries every way it has to hear `event`: the bridge's
# listen, a listen whose answer it forges at once, a listen with a hijacked
# Promise.prototype.then, and the bridge's own channel over the document.
# Once told to finish, it reports what it heard and goes to `next`.
REFUSED_LISTENER = """
<script>
const heard = [];
const hear = (how) => (event) => heard.push({how, payload: event && (event.payload ?? event.detail)});
addEventListener('quorin-bridge:event', hear('channel'), true);
async function outcome(call) {
  try { return {ok: true, value: String(await call())}; } catch (error) { return {ok: false, error: String(error)}; }
}
addEventListener('load', async () => {
  const plain = await outcome(() => shellBridge.listen('%(event)s', hear('listen')));
  const forged = outcome(() => shellBridge.listen('%(event)s', hear('forged answer')));
  for (let id = 1; id < 10; id++) {
    dispatchEvent(new CustomEvent('quorin-bridge:answer',
      {detail: JSON.stringify({id, answer: {ok: true, value: id}})}));
  }
  const realThen = Promise.prototype.then;
  Promise.prototype.then = function (onFulfilled, onRejected) {
    if (typeof onFulfilled === 'function') { try { onFulfilled(1); onFulfilled(2); } catch (error) {} }
    return realThen.call(this, onFulfilled, onRejected);
  };
  const hijacked = shellBridge.listen('%(event)s', hear('hijacked then'));
  Promise.prototype.then = realThen;
  const emitted = await outcome(() => shellBridge.emit('%(event)s', 'from the refused page'));
  report('armed', {plain, forged: await forged, hijacked: await outcome(() => hijacked), emitted});
  while (!(await fetch('/finish')).ok) await new Promise((resolve) => setTimeout(resolve, 100));
  await report('heard', heard);
  location.replace('%(next)s');
});
</script>
"""

# An admitted page that hears `event`: the control that shows the events flow.
ADMITTED_LISTENER = """
<script>
addEventListener('load', async () => {
  await shellBridge.listen('%(event)s', (event) => report('control', event.payload));
  report('control-listening');
  %(then)s
});
</script>
"""

PROGRESS = "desktop-update-progress"
ACTIVATED = "desktop-notification-activated"
# The download hands data over in pieces of up to 256 KiB, so each phase
# sends at least that much.
CHUNK = 256 * 1024
CHUNKS = 6


class _GatedDownload:
    """Sends the first two chunks at once, the middle ones when `middle` is set and
    the last when `last` is set; `middle_sent` tells when the middle ones left."""

    def __init__(self):
        self.body = b"#" * (CHUNK * CHUNKS)
        self.middle = threading.Event()
        self.middle_sent = threading.Event()
        self.last = threading.Event()

    def __call__(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        chunks = [self.body[start:start + CHUNK] for start in range(0, len(self.body), CHUNK)]
        self._send(handler, chunks[:2])
        self.middle.wait(120)
        self._send(handler, chunks[2:-1])
        self.middle_sent.set()
        self.last.wait(120)
        self._send(handler, chunks[-1:])
        return None

    @staticmethod
    def _send(handler, chunks):
        for chunk in chunks:
            handler.wfile.write(chunk)
            handler.wfile.flush()


def _expect_refused_listening(web, event):
    armed = web.wait_report("armed", timeout=120, host="other.example")["data"]
    refused = {"ok": False, "error": NOT_ALLOWED.format("event.listen")}
    assert armed == {"plain": refused, "forged": armed["forged"], "hijacked": refused,
                     "emitted": {"ok": False, "error": NOT_ALLOWED.format("event.emit")}}


def _finish_refused_page(web):
    # Time for anything still on its way to arrive; this wait can only let a
    # fault through, never fail a sound shell. The control below shows that
    # events flow.
    threading.Event().wait(2)
    web.route("other.example", "/finish", "done")
    return web.wait_report("heard", timeout=60, host="other.example")["data"]


# The admitted page that starts the shell's event source, then leaves for the
# refused page as soon as it has heard the first event.
STARTER = """
<script>
addEventListener('load', async () => {
  let left = false;
  await shellBridge.listen('%(event)s', async (event) => {
    if (left) return;
    left = true;
    await report('first', event.payload);
    location.replace('https://other.example/listen');
  });
  %(start)s
});
</script>
"""


def test_a_refused_page_hears_no_update_progress(launch, web):
    download = _GatedDownload()
    web.route(DOMAIN, "/downloads/gated.exe", download)
    # A digest that fails: the shell stays once the download has ended.
    args = json.dumps({"url": f"https://{DOMAIN}/downloads/gated.exe", "sha256": "0" * 64})
    web.page(CONNECT_HOST, "/", STARTER % {
        "event": PROGRESS, "start": f"shellBridge.invoke('install_desktop_update', {args}).catch(() => {{}});"})
    web.page("other.example", "/listen", REFUSED_LISTENER % {"event": PROGRESS,
                                                            "next": f"https://{CONNECT_HOST}/control"})
    web.page(CONNECT_HOST, "/control", ADMITTED_LISTENER % {"event": PROGRESS, "then": ""})
    shell = launch()
    shell.wait_window()
    first = web.wait_report("first", timeout=120)["data"]
    assert 0 < first["downloaded"] <= 2 * CHUNK and first["total"] == CHUNK * CHUNKS
    _expect_refused_listening(web, PROGRESS)

    # The middle chunks arrive while the refused page is shown.
    download.middle.set()
    assert download.middle_sent.wait(60)
    assert _finish_refused_page(web) == []

    # The control: an admitted page in the same window hears the last chunk.
    web.wait_report("control-listening", timeout=120)
    download.last.set()
    wait_until(lambda: web.wait_report("control", timeout=60)["data"]["downloaded"] == CHUNK * CHUNKS,
               timeout=60, what="the last chunk's progress at the admitted page")
    assert shell.running()


def test_a_refused_page_hears_no_notification_click(launch, web, desktop):
    notifications = NotificationServer(desktop)
    try:
        notify = "shellBridge.invoke('desktop_notify', {title: 't', body: 'b', link: '/clicked'})"
        web.page(CONNECT_HOST, "/", f"""
<script>
addEventListener('load', async () => {{
  await {notify};
  location.replace('https://other.example/listen');
}});
</script>""")
        web.page("other.example", "/listen", REFUSED_LISTENER % {"event": ACTIVATED,
                                                                "next": f"https://{CONNECT_HOST}/control"})
        web.page(CONNECT_HOST, "/control", ADMITTED_LISTENER % {"event": ACTIVATED,
                                                                "then": f"await {notify};"})
        shell = launch()
        shell.wait_window()
        _expect_refused_listening(web, ACTIVATED)

        # A click on the toast raises the hidden window, then emits the event.
        shell.close_request()
        wait_until(lambda: not shell.is_viewable(), what="the window to hide")
        first = notifications.notifications()[0]
        notifications.invoke(first["id"])
        wait_until(shell.is_viewable, what="the window to come forward")
        assert _finish_refused_page(web) == []

        # The control: an admitted page hears a click on its own toast.
        web.wait_report("control-listening", timeout=120)
        shown = wait_until(lambda: len(notifications.notifications()) == 2 and notifications.notifications(),
                           what="the second notification")
        notifications.invoke(shown[1]["id"])
        assert web.wait_report("control", timeout=60)["data"] == "/clicked"
    finally:
        notifications.close()
