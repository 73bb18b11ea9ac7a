"""The real shell as a process on a test desktop, and what X tools see of its
window."""

import os
import re
import signal
import subprocess
import tempfile
from pathlib import Path

from .lifetime import end_with_test_process
from .waiting import wait_until

TITLE = "澈屿数字云"
# What the sanitizers (AddressSanitizer, UndefinedBehaviorSanitizer) and GLib's
# checks of its callers leave on standard error.
CRASH_MARKERS = ("Sanitizer", "runtime error:", "CRITICAL")
# The variables through which a launcher hands its activation token over.
ACTIVATION_TOKEN_VARIABLES = ("XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID")


class Shell:
    def __init__(self, binary: Path, desktop, directory: Path, arguments=(), runtime_dir: Path | None = None,
                 env=None):
        self.desktop = desktop
        self.directory = directory
        directory.mkdir(parents=True, exist_ok=True)
        # A short path: the hand-over socket's path must fit a Unix socket address.
        self.runtime_dir = runtime_dir or Path(tempfile.mkdtemp(prefix="quorin-run-"))
        home = directory / "home"
        home.mkdir(exist_ok=True)
        # The shell's web data (cookies, local storage, cache) lives in the
        # data and cache directories of this home, never in the machine's.
        self.data_home = home / ".local" / "share"
        self.cache_home = home / ".cache"
        self.env = {**desktop.env, "XDG_RUNTIME_DIR": str(self.runtime_dir), "HOME": str(home),
                    "XDG_DATA_HOME": str(self.data_home), "XDG_CACHE_HOME": str(self.cache_home),
                    "TMPDIR": str(directory / "tmp")}
        for name in ACTIVATION_TOKEN_VARIABLES:
            self.env.pop(name, None)
        self.env.update(env or {})
        (directory / "tmp").mkdir(exist_ok=True)
        self.stderr_path = directory / f"shell-{len(list(directory.glob('shell-*.stderr')))}.stderr"
        self.process = subprocess.Popen([str(binary), *arguments], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "wb"), start_new_session=True,
                                        preexec_fn=end_with_test_process)

    @property
    def pid(self):
        return self.process.pid

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def wait_exit(self, timeout=30.0):
        return self.process.wait(timeout=timeout)

    def crash_reports(self):
        """Lines of standard error that tell of a crash or a sanitizer finding."""
        return [line for line in self.stderr().splitlines() if any(marker in line for marker in CRASH_MARKERS)]

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        else:
            # The web processes of the page view share the session.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    # The window, as the X server and the window manager see it.
    def window_ids(self, only_visible=False):
        command = ["xdotool", "search", "--all", "--pid", str(self.pid), "--name", f"^{TITLE}$"]
        if only_visible:
            command.insert(2, "--onlyvisible")
        out = self.desktop.x(command, check=False)
        return [int(line) for line in out.split()]

    def wait_window(self, timeout=60.0):
        def shown():
            if not self.running():
                raise RuntimeError(f"the shell ended with {self.process.returncode}: {self.stderr()}")
            return self.window_ids(only_visible=True)
        ids = wait_until(shown, timeout, "the main window")
        self.window = ids[0]
        return self.window

    def _xwininfo(self):
        if not self.running():
            raise RuntimeError(f"the shell ended with {self.process.returncode}: {self.stderr()}")
        # While the window manager takes a window on or off the screen it
        # creates or destroys the frame that xwininfo also asks about; such a
        # passing error is asked again.
        result = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.desktop.env,
                                capture_output=True, text=True)
        return result.stdout if result.returncode == 0 else None

    def window_info(self):
        out = wait_until(self._xwininfo, timeout=10, what="the window's geometry")
        info = {}
        for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"), ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                             ("width", r"Width:\s+(\d+)"), ("height", r"Height:\s+(\d+)")):
            info[key] = int(re.search(pattern, out).group(1))
        info["map_state"] = re.search(r"Map State:\s+(\w+)", out).group(1)
        return info

    def is_viewable(self):
        return self.window_info()["map_state"] == "IsViewable"

    def xprop(self, *names):
        return self.desktop.x(["xprop", "-id", str(self.window), *names])

    def net_wm_state(self):
        return self.xprop("_NET_WM_STATE")

    def is_active(self):
        out = self.desktop.x(["xdotool", "getactivewindow"], check=False).strip()
        return out == str(self.window)

    def close_request(self):
        """Asks the window manager to close the window, as Alt+F4 does."""
        self.desktop.x(["wmctrl", "-i", "-c", hex(self.window)])
