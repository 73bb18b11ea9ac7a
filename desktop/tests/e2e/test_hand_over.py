"""The single-instance hand-over in the real shell: peers that stall cannot
freeze the window, and a second launch brings its launcher's activation token."""

import socket
import struct
import threading
import time

import pytest

from harness.network import CONNECT_HOST
from harness.waiting import wait_until

MEASURE_SECONDS = 8
# A stall of the event loop shows as a page call that takes this long; the
# shell answers in milliseconds, and a peer that sends nothing used to hold
# the window for two seconds.
STALL_MS = 1000

# Calls the shell one call after the other and reports the slowest answer. A
# page timer would not do: the page runs in its own process, and only calls
# into the shell pass through the shell's event loop.
LATENCY_PAGE = """
<script>
addEventListener('load', async () => {
  await report('ready');
  const end = performance.now() + %(seconds)d * 1000;
  let slowest = 0, calls = 0;
  while (performance.now() < end) {
    const start = performance.now();
    await shellBridge.invoke('desktop_version');
    slowest = Math.max(slowest, performance.now() - start);
    calls++;
  }
  report('latency', {slowest, calls});
});
</script>
""" % {"seconds": MEASURE_SECONDS}


def _hand_over_socket(shell):
    return str(shell.runtime_dir / "com.quorin.desktop" / "com.quorin.desktop-siw")


class _TricklingPeer(threading.Thread):
    """Sends a well-formed hand-over one byte a second, never finishing in time."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.stop = threading.Event()
        self.peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.peer.connect(path)

    def run(self):
        message = struct.pack("=II", 1543, 64) + b"x" * 64
        try:
            for byte in message:
                if self.stop.wait(1.0):
                    return
                self.peer.send(bytes([byte]))
        except OSError:
            pass  # the shell gave up on it


def test_stalled_peers_neither_freeze_the_window_nor_block_a_second_launch(launch, web):
    web.page(CONNECT_HOST, "/", LATENCY_PAGE)
    shell = launch()
    shell.wait_window()
    web.wait_report("ready", timeout=120)

    silent = []
    trickling = _TricklingPeer(_hand_over_socket(shell))
    trickling.start()
    try:
        # Peers that connect and send nothing, one after the other.
        deadline = time.monotonic() + MEASURE_SECONDS
        while time.monotonic() < deadline:
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.connect(_hand_over_socket(shell))
            silent.append(peer)
            time.sleep(0.5)
        latency = web.wait_report("latency", timeout=60)["data"]
        print(f"slowest page call while peers stalled: {latency['slowest']:.1f} ms over {latency['calls']} calls")
        assert latency["calls"] > 0
        assert latency["slowest"] < STALL_MS, latency

        # A real second launch is still served while the stalled peers wait.
        shell.close_request()
        wait_until(lambda: not shell.is_viewable(), what="the window to hide")
        second = launch(runtime_dir=shell.runtime_dir)
        assert second.wait_exit(timeout=30) == 0
        wait_until(shell.is_viewable, what="the window to come forward")
    finally:
        trickling.stop.set()
        for peer in silent + [trickling.peer]:
            peer.close()


@pytest.mark.parametrize("variable", ["XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"])
def test_a_second_launch_presents_the_window_with_its_activation_token(shell, launch, variable):
    token = f"quorin-test-{variable.lower()}"
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")

    second = launch(runtime_dir=shell.runtime_dir, env={variable: token})
    assert second.wait_exit(timeout=30) == 0
    wait_until(shell.is_viewable, what="the window to come forward")
    wait_until(lambda: f'"{token}"' in shell.xprop("_NET_STARTUP_ID"), what="the startup id on the window")
