#!/usr/bin/python3
"""Starts a built shell for a person to look at: on the local demo platform
(the default) or on the real platform (--platform).

The local demo platform plays the platform on loopback, inside a mount and
network namespace of this program's own, with the end-to-end tests' harness:
the test domain's host names, a throwaway certificate authority bound over the
system's trust bundle, and an HTTPS server that serves the web client this
build embeds as the connect page, a desktop version file that offers the
installer the build made, and a page script that sends one desktop
notification through the shell's bridge. No other host is contacted.

With a display (DISPLAY or WAYLAND_DISPLAY), the window appears on it and the
session bus named there shows the shell's tray icon and notifications; without
one, a private desktop is started: Xvfb, a window manager and a private session
bus with a tray watcher and a notification daemon. There, once the page reports
that it has painted the update card and the notification is on the screen, a
screenshot is saved and its path printed.

The shell keeps its files under a throwaway HOME. The program runs until the
shell and everything it started have ended, or until Ctrl+C, SIGTERM or SIGHUP;
then it ends everything it started and exits 0."""

import argparse
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from contextlib import ExitStack
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "desktop" / "tests" / "e2e"))

from harness.desktop import Desktop  # noqa: E402
from harness.lifetime import keep_orphans  # noqa: E402
from harness.network import CONNECT_HOST, DOMAIN, Network, in_private_namespaces  # noqa: E402
from harness.processes import descendants, ended_children  # noqa: E402
from harness.screenshot import colours  # noqa: E402
from harness.shell import Shell  # noqa: E402
from harness.tray import Tray  # noqa: E402
from harness.waiting import wait_until  # noqa: E402
from harness.web_client import report_when_painted, serve_web_client  # noqa: E402
from harness.web_server import REPORT_SCRIPT, Response, WebServer  # noqa: E402

BUILD_MANIFEST = "run-shell.json"
SCREENSHOT = "screenshot.png"
# The notification daemon of the private desktop, with notifications that stay
# until clicked (a click runs the notification's action, as on a desktop), so
# that the screenshot shows the one the page sent however long the start took.
NOTIFICATION_DAEMON = "dunst"
NOTIFICATION_DAEMON_SETTINGS = """
[global]
    font = WenQuanYi Micro Hei 11
    origin = top-right
    offset = 16x48
    width = 380
    padding = 12
    horizontal_padding = 14
    frame_width = 1
    frame_color = "#dde3ec"
    corner_radius = 8
    show_indicators = no
    format = "<b>%s</b>\\n%b"
    mouse_left_click = do_action, close_current
[urgency_low]
    background = "#ffffff"
    foreground = "#1d2633"
    timeout = 0
[urgency_normal]
    background = "#ffffff"
    foreground = "#1d2633"
    timeout = 0
[urgency_critical]
    background = "#ffffff"
    foreground = "#1d2633"
    timeout = 0
"""
NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
# The first start of a page view on a busy machine can take a while.
PAGE_TIMEOUT = 180.0
# The platform's desktop version file for Linux shells.
LINUX_VERSION_FILE = "/desktop-version-linux.json"
CARD_HEADING = "发现桌面端新版本 "
OFFER_NOTES = "本地演示平台提供的更新：本次构建生成的下一版本安装程序。"
NOTIFICATION = {"title": "演示通知", "body": "这条通知由本地演示平台的页面经桌面端发出。", "link": "/home"}
# A window that shows no more colours than this has not painted its page yet.
PLAIN_WINDOW_COLOURS = 4
# Where an installer run as root writes; the local demo platform gives each a
# layer of its own, so that an update installed there never reaches the machine.
ROOT_INSTALL_DIRS = (Path("/opt"), Path("/usr/local"))

# Sends the demo notification through the shell's bridge once the page has
# loaded, and reports how that went.
NOTIFY_SCRIPT = """
<script>
addEventListener('load', () => {
  Promise.resolve().then(() => shellBridge.invoke('desktop_notify', %s)).then(
    () => report('notified', {ok: true}),
    (error) => report('notified', {ok: false, error: String(error)}));
});
</script>
""" % json.dumps(NOTIFICATION, ensure_ascii=False)


STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Stop(Exception):
    """A signal asked this program to end."""


def _stop(_signum, _frame):
    raise Stop()


@dataclass
class Build:
    """What the build directory's manifest says about the build."""
    directory: Path
    shell: Path
    web_client: Path
    platform_domain: str
    version: str
    newer_version: str
    newer_installer: Path | None

    @classmethod
    def read(cls, directory: Path):
        manifest = directory / BUILD_MANIFEST
        if not manifest.is_file():
            raise SystemExit(f"{directory} is not a configured build of the shell (no {BUILD_MANIFEST})")
        fields = json.loads(manifest.read_text())
        build = cls(directory=directory, shell=Path(fields["shell"]), web_client=Path(fields["web_client"]),
                    platform_domain=fields["platform_domain"], version=fields["version"],
                    newer_version=fields["newer_version"],
                    newer_installer=Path(fields["newer_installer"]) if fields["newer_installer"] else None)
        if not build.shell.is_file():
            raise SystemExit(f"{build.shell} has not been built")
        return build


class LocalPlatform:
    """The platform, played on loopback in this program's own namespaces."""

    def __init__(self, directory: Path, build: Build):
        self.network = Network(directory)
        self._layer_install_dirs(directory / "installs")
        self.web = WebServer(self.network.cert, self.network.key)
        self.offer = self._offer_update(build)
        head = REPORT_SCRIPT + NOTIFY_SCRIPT + report_when_painted(self.card_heading, "card")
        serve_web_client(self.web, build.web_client, CONNECT_HOST, head)

    @staticmethod
    def _layer_install_dirs(directory: Path):
        # A user's installer writes under the shell's throwaway HOME instead.
        if os.geteuid() != 0:
            return
        for target in ROOT_INSTALL_DIRS:
            layer = directory / target.name
            (layer / "upper").mkdir(parents=True)
            (layer / "work").mkdir()
            subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                            f"lowerdir={target},upperdir={layer / 'upper'},workdir={layer / 'work'}", str(target)],
                           check=True, capture_output=True)

    @property
    def card_heading(self):
        return CARD_HEADING + self.offer["version"]

    def _offer_update(self, build: Build):
        """Offers the newer version's installer in the desktop version file
        for Linux, as the platform does."""
        body = build.newer_installer.read_bytes()
        download = f"/downloads/{build.newer_installer.name}"
        offer = {"version": build.newer_version, "url": f"https://{DOMAIN}{download}",
                 "sha256": hashlib.sha256(body).hexdigest(), "notes": OFFER_NOTES}
        self.web.route(DOMAIN, download, Response(body, "application/octet-stream"))
        self.web.route(DOMAIN, LINUX_VERSION_FILE,
                       Response(json.dumps(offer, ensure_ascii=False), "application/json",
                                headers={"Access-Control-Allow-Origin": f"https://{CONNECT_HOST}"}))
        return offer

    def wait_page(self, kind, shell):
        """The page's report `kind`, while the shell runs."""
        deadline = time.monotonic() + PAGE_TIMEOUT
        while True:
            try:
                return self.web.wait_report(kind, timeout=1.0)["data"]
            except TimeoutError:
                if not shell.running():
                    raise RuntimeError(f"the shell ended with {shell.process.returncode}:\n{shell.stderr()}")
                if time.monotonic() > deadline:
                    raise

    def close(self):
        self.web.close()


class ShellFamily:
    """The shell and every process below it, also one that an installer
    started detached: this program keeps orphans (keep_orphans), so they stay
    below it. The desktop's own processes are not of the family."""

    def __init__(self, shell, desktop):
        self.shell = shell
        self.desktop = desktop

    def members(self):
        found = descendants(os.getpid())
        for pid in self.desktop.pids():
            found -= {pid} | descendants(pid)
        return found

    def collect(self):
        """Collects the orphans that have ended; the shell and the desktop's
        processes are collected by their own owners."""
        owned = {self.shell.pid, *self.desktop.pids()}
        for pid in ended_children(os.getpid()):
            if pid not in owned:
                os.waitpid(pid, os.WNOHANG)

    def end(self):
        def ended():
            # Asked again until none is left: a process may start another
            # while the first ones are being ended.
            members = self.members()
            for pid in members:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.collect()
            return not members
        wait_until(ended, timeout=30, what="the shell's processes to end")
        self.shell.process.wait()


def start_notification_daemon(desktop, directory: Path):
    settings = directory / "dunstrc"
    settings.write_text(NOTIFICATION_DAEMON_SETTINGS)
    desktop.spawn([NOTIFICATION_DAEMON, "-config", str(settings)], "notification-daemon")
    wait_until(lambda: desktop.bus_has_name(NOTIFICATIONS_NAME), what="the notification daemon")


def notification_on_screen(desktop):
    """Whether the notification daemon shows a notification on the screen."""
    out = desktop.x(["xdotool", "search", "--onlyvisible", "--classname", NOTIFICATION_DAEMON], check=False)
    return bool(out.split())


def window_painted(desktop, shell, directory: Path):
    """Whether the shell's window shows more than a plain colour."""
    picture = directory / "window.png"
    desktop.x(["import", "-window", str(shell.window), str(picture)], check=False)
    return picture.is_file() and len(colours(picture)) > PLAIN_WINDOW_COLOURS


def describe_tray(desktop, shell):
    tray = Tray(desktop.bus_address)
    try:
        item = tray.wait_for_item(shell, timeout=PAGE_TIMEOUT)
        title = item.properties().get("Title", "")
        menu = " | ".join(label for _, label, _ in item.menu_entries())
        return f"tray item: {title} (menu: {menu})"
    finally:
        tray.close()


def local_x_display(display: str) -> bool:
    """Whether an X display name means a server on this machine's own socket
    (":1", "unix:1"), which a private network namespace still reaches."""
    return display.split(":")[0] in ("", "unix")


def run(build: Build, local: bool, work: Path, stack: ExitStack):
    platform = None
    if local:
        platform = LocalPlatform(work / "platform", build)
        stack.callback(platform.close)
        print(f"local demo platform: https://{CONNECT_HOST}/ on loopback, in a network namespace of its own",
              flush=True)
    headless = not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))
    desktop = Desktop(work / "desktop", on_display=None if headless else dict(os.environ))
    stack.callback(desktop.close)
    if desktop.private_bus:
        start_notification_daemon(desktop, work)
    runtime_dir = work / "run"
    runtime_dir.mkdir(mode=0o700)
    shell = Shell(build.shell, desktop, work / "shell", runtime_dir=runtime_dir)
    family = ShellFamily(shell, desktop)
    stack.callback(family.end)
    print(f"the shell runs on {'a virtual display (Xvfb)' if headless else desktop.display} "
          f"(process {shell.pid}, HOME {shell.env['HOME']})", flush=True)

    if platform:
        platform.wait_page("card", shell)
        print(f"update card: {platform.card_heading}", flush=True)
        notified = platform.wait_page("notified", shell)
        print("notification: sent through the bridge" if notified["ok"]
              else f"notification: refused ({notified['error']})", flush=True)
    if headless:
        shell.wait_window()
        if platform:
            wait_until(lambda: notification_on_screen(desktop), PAGE_TIMEOUT, "the notification on the screen")
        else:
            wait_until(lambda: window_painted(desktop, shell, work), PAGE_TIMEOUT, "the page to paint")
        screenshot = desktop.screenshot(build.directory.resolve() / SCREENSHOT)
        print(f"screenshot: {screenshot}", flush=True)
    if desktop.private_bus:
        print(describe_tray(desktop, shell), flush=True)
    print("press Ctrl+C to stop", flush=True)
    # Until the shell has ended, and whatever it started: after a self-update
    # the new version runs on.
    while family.members():
        family.collect()
        time.sleep(0.5)
    return shell.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=Path, required=True, help="a build directory of the shell")
    parser.add_argument("--platform", action="store_true",
                        help="the real platform the build was made for, instead of the local demo platform")
    args = parser.parse_args()
    build = Build.read(args.build_dir)
    local = not args.platform
    if local and build.platform_domain != DOMAIN:
        raise SystemExit(f"the local demo platform needs a build for {DOMAIN}, not {build.platform_domain}")
    if local and not (build.newer_installer and build.newer_installer.is_file()):
        raise SystemExit(f"{args.build_dir} has made no installer of a newer version for the local demo "
                         "platform to offer (configure it with -DQUORIN_BUILD_NEWER_VERSION=ON and build it)")
    display = os.environ.get("DISPLAY")
    if local and display and not os.environ.get("WAYLAND_DISPLAY") and not local_x_display(display):
        raise SystemExit(f"the display {display} is reached over the network, which the local demo "
                         "platform's network namespace cannot reach; use a local display or none")
    if local and not in_private_namespaces():
        # Host names, trust store and ports of the demo stay in namespaces of
        # its own; mounts made there do not reach the machine.
        os.execvp("unshare", ["unshare", "--mount", "--net", "--", sys.executable, *sys.argv])

    keep_orphans()
    for signum in STOP_SIGNALS:
        signal.signal(signum, _stop)
    work = Path(tempfile.mkdtemp(prefix="quorin-demo-"))
    status = 1
    try:
        with ExitStack() as stack:
            try:
                status = run(build, local, work, stack)
                print(f"the shell has ended ({status})", flush=True)
            finally:
                # Before the clean-up: a second Ctrl+C does not cut it short.
                for signum in STOP_SIGNALS:
                    signal.signal(signum, signal.SIG_IGN)
    except Stop:
        print("stopped; everything this command started has ended", flush=True)
        status = 0
    except Exception as error:  # noqa: BLE001 - reported to the person, with the logs kept
        print(f"error: {error}\nlogs: {work}", file=sys.stderr, flush=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
