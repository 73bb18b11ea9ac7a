"""The README's run command, headless, on the build the tests share: the local
demo platform shows the real web client with the update card and a
notification; the card's update installs the newer version inside the demo
only; and Ctrl+C ends everything the command started, the newer version that
the installer started detached included."""

import os
import signal
import subprocess
import threading
from pathlib import Path

import pytest

from harness.desktop import SCREEN
from harness.lifetime import end_with_test_process
from harness.screenshot import colours, size, solid_box
from harness.waiting import wait_until

REPO = Path(__file__).resolve().parents[3]
BUILD_DIR = Path(os.environ["QUORIN_BUILD_DIR"])
# The card's "立即升级" button, the one unmasked patch of the brand colour.
BRAND = "#1f6feb"
# The card stands in the middle of the window, which stands in the middle of the screen.
CARD_REGION = (SCREEN[0] // 2 - 250, SCREEN[1] // 2 - 200, 500, 400)
STARTED = "press Ctrl+C to stop"
# Where the installer, run as root, puts the newer version.
INSTALLED_PROGRAM = "/opt/quorin-desktop/bin/quorin-desktop"


@pytest.fixture(autouse=True)
def connect_page():
    """The command plays the platform itself, in namespaces of its own."""


def processes_in_network_namespace(namespace):
    """{pid: program} of the processes in a network namespace."""
    found = {}
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "ns" / "net") == namespace:
                found[int(entry.name)] = os.readlink(entry / "exe")
        except OSError:
            pass  # ended meanwhile, or a kernel thread
    return found


def display_of(pid):
    environment = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    return next(entry[len(b"DISPLAY="):].decode() for entry in environment if entry.startswith(b"DISPLAY="))


class Command:
    """The command as a process, with its output collected as it comes."""

    def __init__(self, *arguments):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.process = subprocess.Popen(["bash", "scripts/run.sh", *arguments], cwd=REPO, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        start_new_session=True, preexec_fn=end_with_test_process)
        self.lines = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def output(self):
        return "\n".join(self.lines)

    def wait_line(self, text, timeout):
        def seen():
            if any(line.startswith(text) for line in self.lines):
                return True
            if self.process.poll() is not None:
                raise AssertionError(f"the command ended with {self.process.returncode}:\n{self.output()}")
            return False
        wait_until(seen, timeout, f"{text!r} in the output")

    def value(self, prefix):
        return next(line[len(prefix):] for line in self.lines if line.startswith(prefix))


def test_the_card_a_notification_and_an_update_show_and_ctrl_c_ends_everything():
    command = Command("--build-dir", str(BUILD_DIR))
    try:
        command.wait_line(STARTED, timeout=400)
        namespace = os.readlink(f"/proc/{command.process.pid}/ns/net")
        assert namespace != os.readlink("/proc/self/ns/net"), "the platform runs in a network namespace of its own"
        screenshot = Path(command.value("screenshot: "))

        # "立即升级" on the card: the shell downloads the newer version's
        # installer, which installs it and starts it detached.
        x, y, width, height = solid_box(screenshot, BRAND)
        shell = int(command.value("the shell runs on ").split("(process ")[1].split(",")[0])
        # Asked from inside the demo's network namespace: X servers of other
        # namespaces may have taken the same display number.
        subprocess.run(["nsenter", f"--net=/proc/{shell}/ns/net", "xdotool", "mousemove", "--sync",
                        str(x + width // 2), str(y + height // 2), "click", "1"],
                       env={**os.environ, "DISPLAY": display_of(shell)}, check=True)
        wait_until(lambda: INSTALLED_PROGRAM in processes_in_network_namespace(namespace).values(), timeout=180,
                   what="the newer version to run")
        assert not Path(INSTALLED_PROGRAM).exists(), "the update stays inside the demo"

        command.process.send_signal(signal.SIGINT)
        assert command.process.wait(timeout=60) == 0, command.output()
        assert processes_in_network_namespace(namespace) == {}, command.output()
    finally:
        if command.process.poll() is None:
            command.process.kill()
            command.process.wait()
    command._reader.join(timeout=10)

    assert command.value("update card: ") == "发现桌面端新版本 1.1.6"
    assert command.value("notification: ") == "sent through the bridge"
    assert command.value("tray item: ") == "澈屿数字云 (menu: 打开澈屿数字云 | 退出)"
    assert size(screenshot) == SCREEN
    assert len(colours(screenshot)) > 32, "a painted page, not a plain rectangle"
    assert colours(screenshot, CARD_REGION).get(BRAND, 0) > 2000, "the card's button in the middle of the window"
