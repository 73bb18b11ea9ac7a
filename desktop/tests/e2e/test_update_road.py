"""The whole road of a self-update on Linux, in the real shell: the 1.1.5 shell
shows the built web client, which reads the Linux version file and offers
1.1.6; a click on "立即升级" downloads the installer that this same source
builds as 1.1.6, with progress on the card; the shell verifies it, starts it
with "/S" and ends with exit code 0; the installer replaces the program and
starts 1.1.6, whose desktop_version answers "1.1.6".

The tests run as root, so the installer takes its root layout, /opt and
/usr/local: this module mounts empty directories there, in its own mount
namespace only."""

import hashlib
import json
import os
import pwd
import signal
import subprocess
import threading
from pathlib import Path

import pytest

from conftest import keep_artifact
from harness.network import CONNECT_HOST, DOMAIN
from harness.shell import TITLE
from harness.waiting import wait_until
from harness.web_client import serve_web_client
from harness.web_server import Response

DIST = Path(os.environ["QUORIN_DIST"])
INSTALLER = Path(os.environ["QUORIN_NEWER_INSTALLER"])
NEW_VERSION = "1.1.6"
INSTALLED_PROGRAM = Path("/opt/quorin-desktop/bin/quorin-desktop")
INSTALLER_PATH = f"/downloads/{INSTALLER.name}"
CHUNK = 64 * 1024

# Added to the served entry page. It reports the running shell's version, the
# card with the position of its primary button, and the progress block once it
# shows a share of the download; the reports come after paint, for the
# screenshots.
WATCH = """
<script>
(() => {
  const send = (kind, data) => fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                body: JSON.stringify({kind, data})});
  const afterPaint = (then) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(then)));
  if (window.shellBridge) shellBridge.invoke('desktop_version', {}).then((version) => send('version', version));
  let cardSeen = false, progressSeen = false;
  new MutationObserver(() => {
    const button = document.querySelector('.desktop-update-card [data-action="update"]');
    if (!cardSeen && button && button.textContent.includes('立即升级')) {
      cardSeen = true;
      const box = button.getBoundingClientRect();
      afterPaint(() => send('card', {x: box.left + box.width / 2, y: box.top + box.height / 2}));
    }
    const bar = document.querySelector('.desktop-update-bar');
    if (!progressSeen && bar && parseFloat(bar.style.width) > 0) {
      progressSeen = true;
      const text = document.querySelector('.desktop-update-progress-text').textContent;
      afterPaint(() => send('progress', {width: bar.style.width, text}));
    }
  }).observe(document.documentElement, {childList: true, subtree: true, characterData: true, attributes: true});
})();
</script>
"""


class _HeldDownload:
    """Sends the first half of the installer, then holds the rest until the
    test has seen the progress."""

    def __init__(self, body):
        self.body = body
        self.release = threading.Event()

    def __call__(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        half = len(self.body) // 2
        for start in range(0, len(self.body), CHUNK):
            if start >= half:
                self.release.wait(timeout=300)
            handler.wfile.write(self.body[start:start + CHUNK])
            handler.wfile.flush()
        return None


@pytest.fixture
def system_dirs():
    """Empty /opt and /usr/local for the installer's root layout."""
    for directory in ("/opt", "/usr/local"):
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", directory], check=True)
    yield
    for directory in ("/usr/local", "/opt"):
        subprocess.run(["umount", "-l", directory], check=False)


def _window_pid(desktop):
    out = desktop.x(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"], check=False).split()
    for window in out:
        prop = desktop.x(["xprop", "-id", window, "_NET_WM_PID"], check=False)
        if "=" in prop:
            return int(prop.split("=")[1])
    return None


def _program_of(pid):
    try:
        return Path(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return None


def test_the_shell_updates_itself_to_the_newer_version_that_then_runs(launch, web, desktop, tmp_path, system_dirs):
    body = INSTALLER.read_bytes()
    offer = {"version": NEW_VERSION, "url": f"https://{DOMAIN}{INSTALLER_PATH}",
             "sha256": hashlib.sha256(body).hexdigest(), "notes": "修复若干问题"}
    cors = {"Access-Control-Allow-Origin": f"https://{CONNECT_HOST}"}
    web.route(DOMAIN, "/desktop-version-linux.json", Response(json.dumps(offer), "application/json", headers=cors))
    download = _HeldDownload(body)
    web.route(DOMAIN, INSTALLER_PATH, download)
    serve_web_client(web, DIST, CONNECT_HOST, WATCH)

    # Another user took the name of the download folder that older shells
    # used in the shared temporary directory.
    nobody = pwd.getpwnam("nobody")
    foreign = tmp_path / "shell" / "tmp" / f"com.quorin.desktop-{os.geteuid()}"
    foreign.mkdir(parents=True)
    foreign.chmod(0o700)
    os.chown(foreign, nobody.pw_uid, nobody.pw_gid)

    old = launch()
    new_pid = None
    try:
        old.wait_window()
        assert web.wait_report("version", timeout=120)["data"] == "1.1.5"
        button = web.wait_report("card", timeout=120)["data"]
        keep_artifact(desktop.screenshot(tmp_path / "update-road-card.png"), "update-road-card.png")

        window = old.window_info()
        desktop.x(["xdotool", "mousemove", "--sync", str(window["x"] + round(button["x"])),
                   str(window["y"] + round(button["y"])), "click", "1"])
        progress = web.wait_report("progress", timeout=120)["data"]
        assert progress["text"].startswith("正在下载桌面端更新… ")
        keep_artifact(desktop.screenshot(tmp_path / "update-road-progress.png"), "update-road-progress.png")
        download.release.set()

        assert old.wait_exit(timeout=120) == 0

        # The installer put the newer program in place and started it.
        assert web.wait_report("version", timeout=180)["data"] == NEW_VERSION
        new_pid = wait_until(lambda: _window_pid(desktop), timeout=60, what="the new version's window")
        assert _program_of(new_pid) == INSTALLED_PROGRAM
        assert (INSTALLED_PROGRAM.parent.parent / "lib" / "quorin-desktop" / "modules" /
                f"quorin-update-{NEW_VERSION}.so").is_file()
        assert Path("/usr/local/bin/quorin-desktop").resolve() == INSTALLED_PROGRAM
        assert Path("/usr/local/share/applications/com.quorin.desktop.desktop").is_file()

        # The verified installer came to the user's own cache, not to the
        # folder the other user holds.
        downloaded = old.cache_home / "com.quorin.desktop" / "update" / "quorin-desktop-update.exe"
        assert downloaded.read_bytes() == body
        assert list(foreign.iterdir()) == []
    finally:
        download.release.set()
        _end_installed_program()


def _end_installed_program():
    """Ends the installed version this test had started: it runs in a session
    of its own (the installer started it with setsid), with its page view's
    processes."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and _program_of(entry.name) == INSTALLED_PROGRAM:
            try:
                os.killpg(int(entry.name), signal.SIGKILL)
            except ProcessLookupError:
                pass
