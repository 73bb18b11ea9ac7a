"""A private desktop for one group of tests: an X server (Xvfb), a real window
manager (openbox), a private session bus and a tray watcher on it. The local
demo platform also uses it on the display a person sits at."""

import os
import signal
import subprocess
import sys
from pathlib import Path

from .lifetime import end_with_test_process
from .waiting import wait_until

SCREEN = (1920, 1080)
HERE = Path(__file__).resolve().parent


class Desktop:
    """A private desktop, or with `on_display` (an environment that names a
    display) the display it names: then the session bus it names is used, and
    only where it names none is a private one started."""

    def __init__(self, directory: Path, tray_watcher=True, on_display: dict | None = None):
        self.directory = directory
        self._tray_watcher = tray_watcher
        directory.mkdir(parents=True, exist_ok=True)
        self._processes = []
        try:
            self._start(on_display)
        except BaseException:
            self.close()
            raise

    def _start(self, on_display):
        if on_display is None:
            self.display = self._start_x_server()
            self.bus_address = self._start_bus()
            self.env = {**os.environ, "DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"}
            self.env.pop("WAYLAND_DISPLAY", None)
            wait_until(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0,
                       what="the X server to accept connections")
            self._start_window_manager()
        else:
            self.display = on_display.get("WAYLAND_DISPLAY") or on_display.get("DISPLAY")
            self.env = dict(on_display)
            self.bus_address = None
            if not self.env.get("DBUS_SESSION_BUS_ADDRESS"):
                self.bus_address = self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus()
        if self._tray_watcher and self.private_bus:
            self.start_tray_watcher()

    @property
    def private_bus(self):
        """Whether the session bus is this desktop's own."""
        return self.bus_address is not None

    def start_tray_watcher(self):
        """Starts the tray watcher, as a panel that comes up does."""
        self.spawn([sys.executable, str(HERE / "sni_watcher.py")], "sni-watcher")
        wait_until(lambda: self.bus_has_name("org.kde.StatusNotifierWatcher"), what="the tray watcher")

    def _start_window_manager(self, attempts=3):
        # On a busy machine openbox now and then fails its first connection to
        # a server that xdpyinfo has just reached; it is started again.
        for attempt in range(attempts):
            window_manager = self.spawn(["openbox", "--sm-disable"], f"openbox-{attempt}")

            def managing():
                if window_manager.poll() is not None:
                    return "ended"
                return "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)

            if wait_until(managing, timeout=60, what="the window manager") is True:
                return
        log = (self.directory / f"openbox-{attempts - 1}.log").read_text()
        raise RuntimeError(f"openbox did not start: {log}")

    def spawn(self, command, name, env=None):
        """Starts a program on this desktop that ends with it; its output goes
        to `name`.log."""
        log = open(self.directory / f"{name}.log", "wb")
        process = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, preexec_fn=end_with_test_process)
        self._processes.append(process)
        return process

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        log = open(self.directory / "xvfb.log", "wb")
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=end_with_test_process)
        os.close(write_end)
        self._processes.append(process)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        return f":{number}"

    def _start_bus(self):
        process = subprocess.Popen(["dbus-daemon", f"--config-file={HERE / 'session-bus.conf'}", "--nofork",
                                    "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=open(self.directory / "dbus-daemon.log", "wb"),
                                   start_new_session=True, preexec_fn=end_with_test_process)
        self._processes.append(process)
        return process.stdout.readline().decode().strip()

    def pids(self):
        """The processes this desktop started."""
        return [process.pid for process in self._processes]

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def x(self, command, check=True):
        """Runs an X tool against this display and returns its output."""
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, errors="replace")
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr}")
        return result.stdout

    def bus_has_name(self, name):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                             env=self.env, capture_output=True, text=True).stdout
        return "boolean true" in out

    def screenshot(self, path: Path):
        path.parent.mkdir(parents=True, exist_ok=True)
        self.x(["import", "-window", "root", str(path)])
        return path
