"""The page bridge in the real shell: the call key, the page permissions, the
three commands, events, and the title bar's window operations and drag areas."""

import pytest

from harness.network import CONNECT_HOST, DOMAIN
from harness.pointer import drag
from harness.waiting import wait_until

# Runs a list of bridge calls and reports each outcome as the page saw it.
PROBE = """
<script>
const calls = {
  version: () => shellBridge.invoke('desktop_version', {anything: [1, 2]}),
  missingLink: () => shellBridge.invoke('desktop_notify', {title: 't', body: 'b'}),
  numberTitle: () => shellBridge.invoke('desktop_notify', {title: 1, body: 'b', link: '/'}),
  missingSha: () => shellBridge.invoke('install_desktop_update', {url: 'https://%(domain)s/x.exe'}),
  wrongCase: () => shellBridge.invoke('Desktop_version', {}),
  unknown: () => shellBridge.invoke('no_such_command', {}),
  show: () => shellBridge.invoke('window.show'),
  pageNotification: () => shellBridge.notification.sendNotification('x'),
  isMaximized: () => shellBridge.window.isMaximized(),
  title: () => shellBridge.window.title(),
  innerSize: () => shellBridge.window.innerSize(),
  isDecorated: () => shellBridge.window.isDecorated(),
  // The shell's message port exists only in the bridge's own script world.
  port: async () => typeof (window.webkit && window.webkit.messageHandlers.shellBridge),
};
async function probe() {
  const results = {};
  for (const [name, call] of Object.entries(calls)) {
    try {
      results[name] = {ok: true, value: await call()};
    } catch (error) {
      results[name] = {ok: false, error: error, type: typeof error};
    }
  }
  report('probe', results);
}
addEventListener('load', probe);
</script>
""" % {"domain": DOMAIN}

NOT_ALLOWED = "Command {} not allowed by ACL"


def _rejected(result, text):
    return result == {"ok": False, "error": text, "type": "string"}


def _probe(shell_launch, web, host, url):
    if host == CONNECT_HOST:
        web.page(CONNECT_HOST, "/", PROBE)
    else:
        web.page(CONNECT_HOST, "/", f"<script>location.replace({url!r});</script>")
        web.page(host, "/probe", PROBE)
    shell = shell_launch()
    shell.wait_window()
    return shell, web.wait_report("probe", timeout=120)["data"]


FRAME = "<script>report('frame', typeof window.shellBridge);</script>"


def test_an_admitted_page_reaches_the_commands(launch, web):
    web.page(CONNECT_HOST, "/frame", FRAME)
    web.page(CONNECT_HOST, "/", PROBE + "<iframe src='/frame'></iframe>")
    shell = launch()
    shell.wait_window()
    results = web.wait_report("probe", timeout=120)["data"]
    # Pages in frames get no bridge.
    assert web.wait_report("frame")["data"] == "undefined"
    assert results["version"] == {"ok": True, "value": "1.1.5"}
    assert _rejected(results["missingLink"],
                     "invalid args `link` for command `desktop_notify`: "
                     "command desktop_notify missing required key link")
    assert results["numberTitle"]["ok"] is False
    assert results["numberTitle"]["error"].startswith("invalid args `title` for command `desktop_notify`: ")
    assert _rejected(results["missingSha"],
                     "invalid args `sha256` for command `install_desktop_update`: "
                     "command install_desktop_update missing required key sha256")
    # Names outside the table are refused by the permissions before any handler.
    assert _rejected(results["wrongCase"], NOT_ALLOWED.format("Desktop_version"))
    assert _rejected(results["unknown"], NOT_ALLOWED.format("no_such_command"))
    assert _rejected(results["show"], NOT_ALLOWED.format("window.show"))
    assert _rejected(results["pageNotification"], NOT_ALLOWED.format("notification.notify"))
    assert results["isMaximized"] == {"ok": True, "value": False}
    assert results["title"] == {"ok": True, "value": "澈屿数字云"}
    assert results["innerSize"] == {"ok": True, "value": {"width": 1280, "height": 800}}
    assert results["isDecorated"] == {"ok": True, "value": False}
    # Page script finds no port to post to.
    assert results["port"] == {"ok": True, "value": "undefined"}


@pytest.mark.parametrize("host, url", [
    (DOMAIN, f"http://{DOMAIN}/probe"),
    (DOMAIN, f"https://{DOMAIN}:8443/probe"),
    ("other.example", "https://other.example/probe"),
    (f"evil{DOMAIN}", f"https://evil{DOMAIN}/probe"),
])
def test_a_refused_page_reaches_nothing(launch, web, host, url):
    _, results = _probe(launch, web, host, url)
    assert _rejected(results["version"], NOT_ALLOWED.format("desktop_version"))
    assert _rejected(results["missingLink"], NOT_ALLOWED.format("desktop_notify"))
    assert _rejected(results["isMaximized"], NOT_ALLOWED.format("window.is_maximized"))


def test_admitted_hosts_under_the_domain(launch, web):
    for host in (DOMAIN, f"t1.{DOMAIN}", f"a.b.{DOMAIN}"):
        web.page(host, "/probe", PROBE)
    web.page(CONNECT_HOST, "/", f"<script>location.replace('https://a.b.{DOMAIN}/probe?q=1#f');</script>")
    shell = launch()
    shell.wait_window()
    results = web.wait_report("probe", timeout=60, host=f"a.b.{DOMAIN}")["data"]
    assert results["version"] == {"ok": True, "value": "1.1.5"}


# Calls desktop_version once the page has loaded, reports the outcome, then
# moves on to the address given.
VERSION_THEN = """
<script>
addEventListener('load', async () => {
  let outcome;
  try {
    outcome = {ok: true, value: await shellBridge.invoke('desktop_version', {})};
  } catch (error) {
    outcome = {ok: false, error: error};
  }
  await report('version', outcome);
  %s
});
</script>
"""


def test_each_call_is_judged_on_the_page_it_comes_from(launch, web):
    # Admitted, refused, admitted again under an IDNA host: a verdict never
    # outlives the page it was made for.
    idna_host = f"xn--n3h.{DOMAIN}"
    web.page(CONNECT_HOST, "/", VERSION_THEN % "location.replace('https://other.example/next');")
    web.page("other.example", "/next", VERSION_THEN % f"location.replace('https://\u2603.{DOMAIN}/last');")
    web.page(idna_host, "/last", VERSION_THEN % "")
    shell = launch()
    shell.wait_window()
    assert web.wait_report("version", timeout=120, host=CONNECT_HOST)["data"] == {"ok": True, "value": "1.1.5"}
    assert web.wait_report("version", timeout=60, host="other.example")["data"] == {
        "ok": False, "error": NOT_ALLOWED.format("desktop_version")}
    assert web.wait_report("version", timeout=60, host=idna_host)["data"] == {"ok": True, "value": "1.1.5"}


EVENTS = """
<script>
addEventListener('load', async () => {
  const seen = [];
  const stop = await shellBridge.listen('page-event', (event) => seen.push(event.payload));
  report('step', 'listening');
  await shellBridge.emit('page-event', {n: 1, text: '<\\/script><b>&'});
  report('step', 'emitted');
  await shellBridge.emitTo('main', 'page-event', 'two');
  report('step', 'emitted to main');
  await new Promise((resolve) => setTimeout(resolve, 0));
  const waitFor = (count) => new Promise((resolve) => {
    const check = () => seen.length >= count ? resolve() : setTimeout(check, 10);
    check();
  });
  await waitFor(2);
  await stop();
  await shellBridge.emit('page-event', 'after');
  report('events', seen);
});
</script>
"""


def test_events_reach_listeners_until_they_stop(launch, web):
    web.page(CONNECT_HOST, "/", EVENTS)
    shell = launch()
    shell.wait_window()
    seen = web.wait_report("events", timeout=120)["data"]
    assert seen[:2] == [{"n": 1, "text": "</script><b>&"}, "two"]
    assert "after" not in seen


TITLE_BAR = """
<style>
  body { margin: 0; }
  #bar { position: fixed; top: 0; left: 0; right: 0; height: 32px; background: #ddd; }
  #caption { position: absolute; left: 600px; top: 4px; width: 120px; height: 24px; background: #bbb; }
  button { position: absolute; top: 0; width: 40px; height: 32px; }
</style>
<div id="bar" data-shell-drag-region>
  <span id="caption">澈屿数字云</span>
  <button id="min" style="left: 1100px">—</button>
  <button id="max" style="left: 1150px">□</button>
  <button id="close" style="left: 1200px">×</button>
</div>
<script>
for (const [id, action] of [['min', 'minimize'], ['max', 'toggleMaximize'], ['close', 'close']]) {
  document.getElementById(id).addEventListener('click', () =>
    shellBridge.window[action]().then(() => report(id, 'ok'), (error) => report(id, error)));
}
document.getElementById('caption').addEventListener('mousedown', () => report('caption-press'));
addEventListener('load', () => report('load'));
</script>
"""


def _click(desktop, shell, x, y, repeat=1):
    desktop.x(["xdotool", "mousemove", "--window", str(shell.window), str(x), str(y)])
    desktop.x(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1"])


def _drag(desktop, shell, x, y, until=None, what="the drag"):
    drag(desktop, shell.window, (x, y), (120, 60), until=until, what=what, steps=20)


def _title_bar_shell(launch, web, host):
    web.page(host, "/bar", TITLE_BAR)
    web.page(CONNECT_HOST, "/", f"<script>location.replace('https://{host}/bar');</script>")
    shell = launch()
    shell.wait_window()
    web.wait_report("load", host=host, timeout=120)
    return shell


def test_title_bar_buttons_and_drag_area(launch, web, desktop):
    shell = _title_bar_shell(launch, web, CONNECT_HOST)

    _click(desktop, shell, 1170, 16)  # □
    assert web.wait_report("max")["data"] == "ok"
    wait_until(lambda: "_NET_WM_STATE_MAXIMIZED" in shell.net_wm_state(), what="maximised")
    _click(desktop, shell, 300, 16, repeat=2)  # double click on the drag area
    wait_until(lambda: "_NET_WM_STATE_MAXIMIZED" not in shell.net_wm_state(), what="restored")

    # Dragging the area moves the window; dragging its child does not.
    before = shell.window_info()
    # Away from the double click above, so that this press counts as a first one.
    _drag(desktop, shell, 150, 16, until=lambda: shell.window_info()["x"] != before["x"], what="the window to move")
    moved = shell.window_info()
    _drag(desktop, shell, 650, 16)
    web.wait_report("caption-press")
    after = shell.window_info()
    assert (after["x"], after["y"]) == (moved["x"], moved["y"])

    _click(desktop, shell, 1120, 16)  # —
    assert web.wait_report("min")["data"] == "ok"
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in shell.net_wm_state(), what="minimised")
    assert launch(runtime_dir=shell.runtime_dir).wait_exit(timeout=120) == 0  # a second launch restores it
    wait_until(shell.is_viewable, what="restored")

    _click(desktop, shell, 1220, 16)  # ×
    assert web.wait_report("close")["data"] == "ok"
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    assert shell.running()


def test_title_bar_of_a_refused_page_does_nothing(launch, web, desktop):
    shell = _title_bar_shell(launch, web, "other.example")
    _click(desktop, shell, 1120, 16)  # —
    assert web.wait_report("min")["data"] == NOT_ALLOWED.format("window.minimize")
    _click(desktop, shell, 1220, 16)  # ×
    assert web.wait_report("close")["data"] == NOT_ALLOWED.format("window.close")
    assert shell.is_viewable()
    assert "_NET_WM_STATE_HIDDEN" not in shell.net_wm_state()
