"""The main window, the tray icon, close-to-tray and the single instance, in
the real shell on a desktop with a real window manager."""

import os
import signal
import socket
import struct
import subprocess
from pathlib import Path

from conftest import keep_artifact
from harness.desktop import SCREEN
from harness.icon_images import ICON, ico_image, rgba_of_png
from harness.network import CONNECT_HOST
from harness.waiting import wait_until

SHOW = "打开澈屿数字云"
QUIT = "退出"


def test_window_has_the_fixed_attributes(shell, tray, desktop, tmp_path):
    info = shell.window_info()
    assert (info["width"], info["height"]) == (1280, 800)
    assert (info["x"], info["y"]) == ((SCREEN[0] - 1280) // 2, (SCREEN[1] - 800) // 2)
    # No native frame: the window asks for no decorations and the window
    # manager draws none.
    assert "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0" in shell.xprop("_MOTIF_WM_HINTS")
    assert "0, 0, 0, 0" in shell.xprop("_NET_FRAME_EXTENTS")
    assert "program specified minimum size: 960 by 600" in shell.xprop("WM_NORMAL_HINTS")
    assert 'WM_CLASS(STRING) = "com.quorin.desktop"' in shell.xprop("WM_CLASS")

    desktop.x(["xdotool", "windowsize", str(shell.window), "500", "300"])
    wait_until(lambda: shell.window_info()["width"] >= 960, what="the size limits to hold")
    info = shell.window_info()
    assert info["width"] >= 960 and info["height"] >= 600

    item = tray.wait_for_item(shell)
    assert [(label, enabled) for _, label, enabled in item.menu_entries()] == [(SHOW, True), (QUIT, True)]
    properties = item.properties()
    assert "ToolTip" not in properties
    # The tray shows the 32 x 32 image of the program's icon group, unscaled.
    assert rgba_of_png(Path(properties["IconName"]).read_bytes()) == rgba_of_png(ico_image(ICON, 32))
    keep_artifact(desktop.screenshot(tmp_path / "main-window.png"), "main-window.png")


def test_close_request_hides_and_show_brings_it_back(shell, tray, web):
    item = tray.wait_for_item(shell)
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    assert shell.running()
    assert tray.registered_items(), "the tray icon stays while the window is hidden"

    item.click(SHOW)
    wait_until(shell.is_viewable, what="the window to come back")
    wait_until(shell.is_active, what="the window to take the focus")
    # The page was kept, not loaded again.
    assert web.reports.empty()


def test_minimised_then_hidden_comes_back_restored(shell, tray, desktop):
    item = tray.wait_for_item(shell)
    desktop.x(["xdotool", "windowminimize", str(shell.window)])
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in shell.net_wm_state(), what="the window to minimise")
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")

    item.click(SHOW)
    wait_until(shell.is_viewable, what="the window to come back")
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in shell.net_wm_state(), what="the window to be restored")
    wait_until(shell.is_active, what="the window to take the focus")


def test_quit_ends_the_process_with_code_0_while_hidden(shell, tray):
    item = tray.wait_for_item(shell)
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    item.click(QUIT)
    assert shell.wait_exit(timeout=30) == 0


def test_second_launch_hands_over_and_ends_with_code_0(shell, launch):
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")

    second = launch(arguments=["--flag", "a b", "引数"], runtime_dir=shell.runtime_dir)
    assert second.wait_exit(timeout=30) == 0
    assert second.window_ids() == []
    wait_until(shell.is_viewable, what="the first window to come forward")
    wait_until(shell.is_active, what="the first window to take the focus")


def _hand_over_socket(shell):
    return str(shell.runtime_dir / "com.quorin.desktop" / "com.quorin.desktop-siw")


def test_hand_over_ignores_malformed_messages_and_other_users(shell, launch):
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    messages = [
        b"garbage",
        struct.pack("=II", 7, 3) + b"abc",  # unknown kind
        struct.pack("=II", 1543, 1 << 30),  # oversized
        struct.pack("=II", 1543, 10) + b"cut",  # shorter than announced
    ]
    for message in messages:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.connect(_hand_over_socket(shell))
            peer.sendall(message)
    # Another user cannot reach the socket in the private directory at all.
    other_user = subprocess.run(
        ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
         f"import socket; s = socket.socket(socket.AF_UNIX); s.connect({_hand_over_socket(shell)!r})"],
        capture_output=True)
    assert other_user.returncode != 0

    # A well-formed hand-over after all that is still served, and it is the
    # first thing that shows the window.
    assert not shell.is_viewable()
    second = launch(runtime_dir=shell.runtime_dir)
    assert second.wait_exit(timeout=30) == 0
    wait_until(shell.is_viewable, what="the window to come forward")
    assert shell.running()


def test_a_killed_shell_leaves_no_stale_lock(launch, web):
    first = launch()
    first.wait_window()
    web.wait_report("load", host=CONNECT_HOST, timeout=120)
    os.killpg(first.pid, signal.SIGKILL)
    first.wait_exit()

    again = launch(runtime_dir=first.runtime_dir)
    again.wait_window()
    assert again.running()


def test_invalid_platform_domain_stops_the_start_with_code_101(launch):
    failed = launch(binary=os.environ["QUORIN_SHELL_INVALID_DOMAIN"])
    assert failed.wait_exit(timeout=120) == 101
    lines = failed.stderr().strip().splitlines()
    assert len(lines) == 1, lines
    assert failed.window_ids() == []
