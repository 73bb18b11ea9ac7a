"""Quitting the real shell while work is in flight: an update download, requests
for the built-in files, a notification click. Every run must end with exit code
0, answer the tray's menu call first and leave no crash or sanitizer report."""

import pytest

from harness.network import CONNECT_HOST, DOMAIN
from harness.notifications import NotificationServer

QUIT = "退出"
BIG_INSTALLER = 256 * 1024 * 1024
BLOCK = 64 * 1024
DOWNLOAD_RUNS = 20
BUILT_IN_RUNS = 10
IDLE_RUNS = 10
NOTIFICATION_RUNS = 5

# Starts the download and reports the first progress event only: the page
# would otherwise send one report per chunk.
DOWNLOAD_PAGE = """
<script>
addEventListener('load', async () => {
  let first = true;
  await shellBridge.listen('desktop-update-progress', (event) => {
    if (first) { first = false; report('progress', event.payload); }
  });
  shellBridge.invoke('install_desktop_update', {url: 'https://%(domain)s/big-installer.exe', sha256: '%(digest)s'})
    .catch(() => {});
});
</script>
""" % {"domain": DOMAIN, "digest": "0" * 64}

# Keeps many requests for the built-in files open at once, all the time.
BUILT_IN_PAGE = """
<script>
const paths = ['/', '/manifest.json', '/favicon.ico', '/equipment/devices', '/sw.js'];
let answered = 0;
async function fetchForever(lane) {
  for (let round = 0; ; round++) {
    try {
      await (await fetch('quorin://localhost' + paths[(lane + round) % paths.length])).arrayBuffer();
      if (++answered === 20) report('fetching');
    } catch (error) {}
  }
}
addEventListener('load', () => { for (let lane = 0; lane < 8; lane++) fetchForever(lane); });
</script>
"""

# Shows a notification, then keeps one event delivery open so that the exit
# waits for it: a click sent right after "quit" arrives while the shell ends.
NOTIFY_PAGE = """
<script>
addEventListener('load', async () => {
  await shellBridge.listen('desktop-notification-activated', (event) => report('activated', event.payload));
  await shellBridge.listen('hold-the-exit', () => new Promise((resolve) => setTimeout(resolve, 1500)));
  await shellBridge.invoke('desktop_notify', {title: '通知', body: '正文', link: '/clicked'});
  await shellBridge.emit('hold-the-exit', null);
  report('notified');
});
</script>
"""


def _big_installer(handler):
    """Streams BIG_INSTALLER bytes, as fast as the shell takes them, until the
    shell goes away."""
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(BIG_INSTALLER))
    handler.end_headers()
    block = b"\0" * BLOCK
    try:
        for _ in range(BIG_INSTALLER // BLOCK):
            handler.wfile.write(block)
    except OSError:
        pass  # the shell ended in the middle, as the test wants
    handler.close_connection = True
    return None


def _launch_with_tray_item(launch, tray):
    """A shell and its tray item."""
    shell = launch()
    return shell, tray.wait_for_item(shell)


def _quit_and_expect_a_clean_end(shell, item):
    assert item.click_and_wait_answer(QUIT) is None, "the tray's call is answered before the shell ends"
    assert shell.wait_exit(timeout=60) == 0, shell.stderr()
    assert shell.crash_reports() == [], shell.stderr()


def test_quit_during_a_large_download(launch, web, tray):
    web.route(DOMAIN, "/big-installer.exe", _big_installer)
    web.page(CONNECT_HOST, "/", DOWNLOAD_PAGE)
    for run in range(DOWNLOAD_RUNS):
        web.clear_reports()
        shell, item = _launch_with_tray_item(launch, tray)
        progress = web.wait_report("progress", timeout=120)["data"]
        assert progress["total"] == BIG_INSTALLER and progress["downloaded"] < BIG_INSTALLER, f"run {run}"
        _quit_and_expect_a_clean_end(shell, item)


def test_quit_while_built_in_files_are_fetched(launch, web, tray):
    web.page(CONNECT_HOST, "/", BUILT_IN_PAGE)
    for _ in range(BUILT_IN_RUNS):
        web.clear_reports()
        shell, item = _launch_with_tray_item(launch, tray)
        web.wait_report("fetching", timeout=120)
        _quit_and_expect_a_clean_end(shell, item)


def test_the_quit_call_is_answered_before_the_shell_ends(launch, web, tray):
    for _ in range(IDLE_RUNS):
        shell, item = _launch_with_tray_item(launch, tray)
        shell.wait_window()
        _quit_and_expect_a_clean_end(shell, item)


@pytest.fixture
def notification_server(desktop):
    server = NotificationServer(desktop)
    yield server
    server.close()


def test_a_notification_click_while_the_shell_ends(launch, web, tray, notification_server):
    web.page(CONNECT_HOST, "/", NOTIFY_PAGE)
    for _ in range(NOTIFICATION_RUNS):
        web.clear_reports()
        shell, item = _launch_with_tray_item(launch, tray)
        web.wait_report("notified", timeout=120)
        clicked = notification_server.notifications()[-1]["id"]
        item.click(QUIT)
        notification_server.invoke(clicked, token="token-during-exit")
        assert shell.wait_exit(timeout=60) == 0, shell.stderr()
        assert shell.crash_reports() == [], shell.stderr()
