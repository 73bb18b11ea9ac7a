"""The tray icon and the close request with and without a tray host: without
one the window is only minimised, so it stays reachable from the task bar."""

import shutil
from pathlib import Path

import pytest

from harness.desktop import Desktop
from harness.waiting import wait_until

APP_ID = "com.quorin.desktop"
HICOLOR = Path(__file__).resolve().parents[2] / "resources" / "icons" / "hicolor"
WATCHER = "org.kde.StatusNotifierWatcher"


@pytest.fixture(scope="module")
def desktop(work_dir):
    """A desktop that starts without a tray watcher."""
    desktop = Desktop(work_dir / "desktop-without-tray-host", tray_watcher=False)
    yield desktop
    desktop.close()


def _wm_state(shell):
    return shell.xprop("WM_STATE")


def _close_minimises(shell, desktop):
    shell.close_request()
    wait_until(lambda: "Iconic" in _wm_state(shell), what="the window to be minimised")
    assert "_NET_WM_STATE_HIDDEN" in shell.net_wm_state()
    # The task bar brings it back.
    desktop.x(["wmctrl", "-i", "-a", hex(shell.window)])
    wait_until(shell.is_viewable, what="the window to come back from the task bar")
    wait_until(lambda: "Normal" in _wm_state(shell), what="the window to be restored")


def test_without_a_tray_host_close_minimises_until_one_appears(shell, desktop, tray):
    assert not desktop.bus_has_name(WATCHER)
    _close_minimises(shell, desktop)
    _close_minimises(shell, desktop)  # and again: every close request
    assert shell.running()

    desktop.start_tray_watcher()
    tray.wait_for_item(shell)
    shell.close_request()
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    assert "Iconic" not in _wm_state(shell)
    assert shell.running()


def test_an_installed_theme_icon_names_the_tray_icon(launch, desktop, tray, tmp_path):
    if not desktop.bus_has_name(WATCHER):
        desktop.start_tray_watcher()
    # Installed for this user, as the install rules lay the icons out.
    icons = tmp_path / "shell" / "home" / ".local" / "share" / "icons" / "hicolor"
    for size in HICOLOR.iterdir():
        (icons / size.name / "apps").mkdir(parents=True)
        shutil.copy(size / f"{APP_ID}.png", icons / size.name / "apps")
    shell = launch()
    shell.wait_window()
    assert tray.wait_for_item(shell).properties()["IconName"] == APP_ID
