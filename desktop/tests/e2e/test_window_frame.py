"""The frameless main window as the window manager sees it: resize borders
along its edges and corners, and the icon it carries for task bars."""

import re

import pytest

from harness.icon_images import ICON, ico_image, ico_sizes, rgba_of_png
from harness.network import CONNECT_HOST
from harness.pointer import drag
from harness.waiting import wait_until

# The connect page reports where presses reach it and the width it is laid out at.
PAGE = ("<script>addEventListener('mousedown', (e) => report('press', [e.clientX, e.clientY]));"
        "addEventListener('resize', () => report('width', innerWidth));"
        "addEventListener('load', () => report('load', location.href));</script>")


@pytest.fixture
def shell(launch, web):
    web.page(CONNECT_HOST, "/", PAGE)
    running = launch()
    running.wait_window()
    web.wait_report("load", host=CONNECT_HOST, timeout=120)
    return running


def _size(shell):
    info = shell.window_info()
    return info["width"], info["height"]


def _drag(desktop, shell, x, y, dx, dy, done, what):
    drag(desktop, shell.window, (x, y), (dx, dy), until=done, what=what)


def test_edges_and_corners_resize_down_to_the_minimum(shell, desktop):
    width, height = _size(shell)
    _drag(desktop, shell, width - 2, height // 2, 150, 0,
          lambda: abs(_size(shell)[0] - (width + 150)) <= 2, "the right edge to widen the window")
    assert _size(shell)[1] == height

    width, height = _size(shell)
    _drag(desktop, shell, width - 2, height - 2, 100, 60,
          lambda: _size(shell)[0] > width and _size(shell)[1] > height, "the corner to grow the window")

    width, height = _size(shell)
    _drag(desktop, shell, width - 2, height - 2, -800, -600,
          lambda: _size(shell) == (960, 600), "the corner to stop at the minimum size")


def test_a_maximised_window_has_no_resize_borders(shell, desktop, web):
    desktop.x(["wmctrl", "-i", "-r", hex(shell.window), "-b", "add,maximized_vert,maximized_horz"])
    wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in shell.net_wm_state(), what="the window to maximise")
    wait_until(lambda: _size(shell)[0] > 1280, what="the maximised size")
    maximised = _size(shell)
    # The page is laid out at the new width before the press.
    while web.wait_report("width")["data"] != maximised[0]:
        pass
    desktop.x(["xdotool", "mousemove", "--window", str(shell.window), str(maximised[0] - 2), str(maximised[1] // 2),
               "mousedown", "1"])
    desktop.x(["xdotool", "mousemove_relative", "--sync", "--", "-200", "0", "mouseup", "1"])
    # The press at the edge reaches the page: no border took it.
    assert web.wait_report("press")["data"][0] >= maximised[0] - 3
    assert _size(shell) == maximised


def _net_wm_icon(shell):
    """[(width, height, RGBA bytes)] of the window's _NET_WM_ICON property."""
    out = shell.desktop.x(["xprop", "-id", str(shell.window), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"])
    numbers = [int(value) for value in re.findall(r"\d+", out.split("=", 1)[1])]
    images = []
    while numbers:
        width, height = numbers[0], numbers[1]
        pixels = numbers[2:2 + width * height]
        del numbers[:2 + width * height]
        rgba = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) for p in pixels)
        images.append((width, height, rgba))
    return images


def test_the_window_carries_every_size_of_the_icon_group(shell):
    images = _net_wm_icon(shell)
    assert sorted((width, height) for width, height, _ in images) == [(size, size) for size in ico_sizes()]
    expected = rgba_of_png(ico_image(ICON, 32))
    (image,) = [rgba for width, _, rgba in images if width == 32]
    opaque = [index for index in range(0, len(expected), 4) if expected[index + 3] == 255]
    assert [image[index:index + 4] for index in opaque] == [expected[index:index + 4] for index in opaque]
