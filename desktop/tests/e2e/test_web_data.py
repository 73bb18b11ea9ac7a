"""Web data that outlives a run: cookies, kept in the user's data directory,
private to the user; a store that cannot be used leaves the shell running."""

import os
import stat
import subprocess

import pytest

from harness.network import CONNECT_HOST
from harness.web_server import REPORT_SCRIPT, Response

APP_ID = "com.quorin.desktop"
QUIT = "退出"
SIGNED_IN = "session=signed-in-42"
PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'>" + REPORT_SCRIPT +
        "</head><body><script>addEventListener('load', () => report('load', location.href));</script></body></html>")


def _signing_in_page(seen):
    """The connect page: remembers the Cookie header of each load and signs
    the browser in with a persistent cookie when it brings none."""
    def answer(handler):
        cookie = handler.headers.get("Cookie")
        seen.append(cookie)
        headers = {} if cookie else {"Set-Cookie": f"{SIGNED_IN}; Max-Age=86400; Path=/; Secure; HttpOnly"}
        return Response(PAGE, headers=headers)
    return answer


def _mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def test_a_persistent_cookie_survives_a_restart_in_private_files(launch, web, tray):
    seen = []
    web.route(CONNECT_HOST, "/", _signing_in_page(seen))
    first = launch()
    first.wait_window()
    web.wait_report("load", host=CONNECT_HOST, timeout=120)
    assert seen == [None]
    tray.wait_for_item(first).click(QUIT)
    assert first.wait_exit(timeout=30) == 0

    second = launch()
    second.wait_window()
    web.wait_report("load", host=CONNECT_HOST, timeout=120)
    assert seen[-1] == SIGNED_IN

    data, cache = second.data_home / APP_ID, second.cache_home / APP_ID
    assert (_mode(data), _mode(cache)) == (0o700, 0o700)
    cookies = data / "cookies.sqlite"
    assert _mode(cookies) == 0o600
    assert b"signed-in-42" in subprocess.run(["strings", cookies], capture_output=True, check=True).stdout


def _read_only(directory):
    """Makes `directory` unwritable even for root: a read-only bind mount, in
    the test's own mount namespace."""
    directory.mkdir(parents=True)
    subprocess.run(["mount", "--bind", directory, directory], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", directory], check=True)
    return lambda: subprocess.run(["umount", directory], check=True)


def _corrupt(directory):
    directory.mkdir(parents=True)
    (directory / "cookies.sqlite").write_bytes(b"this is not an SQLite database\n" * 200)
    os.chmod(directory / "cookies.sqlite", 0o600)
    return lambda: None


@pytest.mark.parametrize("spoil", [_read_only, _corrupt], ids=["unwritable", "corrupt"])
def test_an_unusable_store_still_starts_the_shell(launch, web, tmp_path, spoil):
    home = tmp_path / "shell" / "home"
    restore = spoil(home / ".local" / "share" / APP_ID)
    try:
        shell = launch()
        shell.wait_window()
        web.wait_report("load", host=CONNECT_HOST, timeout=120)
        lines = shell.stderr().strip().splitlines()
        assert len(lines) == 1 and "in memory" in lines[0], lines
        assert shell.running()
    finally:
        shell.stop()
        restore()
