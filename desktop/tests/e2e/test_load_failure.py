"""The shell's own page when the connect page cannot be loaded: its title bar
works, it says why in one sentence, offers "重试" and nothing else, and loads
the connect page again once the server is back."""

import ssl
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest

from conftest import CONNECT_PAGE, keep_artifact
from harness.network import CONNECT_HOST
from harness.pointer import drag
from harness.waiting import wait_until
from harness.web_server import Response, WebServer

PRODUCT = "澈屿数字云"
RETRY = "重试"
REFUSING_ADDRESS = "127.0.0.3"  # nothing listens there
UNTRUSTED_ADDRESS = "127.0.0.4"
BUTTON_COLOURS = ("#1D6FE8", "#155EC9")  # "重试", normal and under the pointer
TITLE_BUTTON_WIDTH = 46


class UntrustedServer:
    """HTTPS with a self-signed certificate that the shell does not trust;
    it records every request that gets past the handshake."""

    def __init__(self, directory):
        key, cert = directory / "untrusted.key", directory / "untrusted.crt"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", f"/CN={CONNECT_HOST}", "-addext", f"subjectAltName=DNS:{CONNECT_HOST}",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        self.requests = []
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")

        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(str(cert), str(key))
        self._server = ThreadingHTTPServer((UNTRUSTED_ADDRESS, 443), Handler)
        self._server.daemon_threads = True
        self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()


@pytest.fixture
def hosts(network):
    yield network
    network.map_hosts()


def _page_text(shell, desktop):
    """The text of the page, as selecting all and copying gives it."""
    info = shell.window_info()
    desktop.x(["xdotool", "mousemove", "--window", str(shell.window), str(info["width"] // 2),
               str(info["height"] - 40), "click", "1"])
    desktop.x(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"])
    # Asked for as UTF-8; an answer in another encoding (an owner that has not
    # taken the copy yet) reads as text without the reason, and is asked again.
    result = subprocess.run(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"], env=desktop.env,
                            capture_output=True, text=True, errors="replace", timeout=10)
    return result.stdout if result.returncode == 0 else ""


def _wait_for_failure_page(shell, desktop, reason, tmp_path, name):
    text = wait_until(lambda: (lambda t: t if reason in t else None)(_page_text(shell, desktop)), timeout=120,
                      what=f"the page saying {reason!r}")
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    # The title bar with its three buttons, then the product, the reason and
    # "重试": nothing that would pass an error by.
    assert lines == [PRODUCT, "—", "□", "×", PRODUCT, reason, RETRY], lines
    button = _retry_button(shell, desktop)
    keep_artifact(desktop.screenshot(tmp_path / f"{name}.png"), f"load-failure-{name}.png")
    return button


def _retry_button(shell, desktop):
    """The middle of "重试", found by its colour in the window's middle column
    once the page has been painted."""
    info = shell.window_info()
    # A click beside it ends the selection that copying the text made.
    _click(desktop, shell, 20, info["height"] - 20)

    def rows():
        column = subprocess.run(
            f"import -window {shell.window} png:- | convert png:- -crop 1x{info['height']}+{info['width'] // 2}+0 txt:-",
            shell=True, env=desktop.env, capture_output=True, text=True, check=True).stdout
        return [int(line.split(",")[1].split(":")[0]) for line in column.splitlines()[1:]
                if any(colour in line.upper() for colour in BUTTON_COLOURS)]

    found = wait_until(rows, what="the retry button")
    return info["width"] // 2, (found[0] + found[-1]) // 2


def _click(desktop, shell, x, y):
    desktop.x(["xdotool", "mousemove", "--window", str(shell.window), str(x), str(y), "click", "1"])


def _title_button(shell, index_from_right):
    return shell.window_info()["width"] - TITLE_BUTTON_WIDTH * index_from_right + TITLE_BUTTON_WIDTH // 2, 16


CASES = {
    "unresolvable": "找不到服务器，请检查网络后重试",
    "refused": "无法连接到服务器，请检查网络后重试",
    "untrusted": "服务器的安全证书不受信任，无法建立安全连接",
    "http-502": "服务器暂时无法提供服务（HTTP 502），请稍后重试",
}


@pytest.mark.parametrize("case", CASES)
def test_the_failure_page_says_why_and_retry_loads_the_connect_page(case, launch, web, network, hosts, desktop,
                                                                    tmp_path):
    # A server that comes back answers on the address the host name had.
    closing = []
    if case == "unresolvable":
        hosts.map_hosts({CONNECT_HOST: None})
    elif case == "refused":
        hosts.map_hosts({CONNECT_HOST: REFUSING_ADDRESS})
    elif case == "untrusted":
        closing.append(UntrustedServer(tmp_path))
        hosts.map_hosts({CONNECT_HOST: UNTRUSTED_ADDRESS})
    else:
        web.route(CONNECT_HOST, "/", Response("<h1>bad gateway</h1>", status=502))
    try:
        shell = launch()
        shell.wait_window()
        retry_button = _wait_for_failure_page(shell, desktop, CASES[case], tmp_path, case)
        if case == "untrusted":
            assert closing[0].requests == []

        # The server is back; "重试" loads the connect page.
        if case == "unresolvable":
            hosts.map_hosts()
        elif case in ("refused", "untrusted"):
            while closing:
                closing.pop().close()
            back = WebServer(network.cert, network.key, address=REFUSING_ADDRESS if case == "refused"
                             else UNTRUSTED_ADDRESS)
            closing.append(back)
            web = back
        web.page(CONNECT_HOST, "/", CONNECT_PAGE)
        web.clear_reports()
        _click(desktop, shell, *retry_button)
        web.wait_report("load", host=CONNECT_HOST, timeout=60)
    finally:
        for server in closing:
            server.close()


def test_the_title_bar_moves_minimises_and_closes(launch, hosts, desktop, tray, tmp_path):
    hosts.map_hosts({CONNECT_HOST: REFUSING_ADDRESS})
    shell = launch()
    shell.wait_window()
    _wait_for_failure_page(shell, desktop, CASES["refused"], tmp_path, "title-bar")

    before = shell.window_info()
    drag(desktop, shell.window, (200, 16), (120, 60), until=lambda: shell.window_info()["x"] != before["x"],
         what="the window to move")

    _click(desktop, shell, *_title_button(shell, 3))  # —
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in shell.net_wm_state(), what="the window to minimise")
    desktop.x(["wmctrl", "-i", "-a", hex(shell.window)])
    wait_until(shell.is_viewable, what="the window to come back")

    _click(desktop, shell, *_title_button(shell, 1))  # ×
    wait_until(lambda: not shell.is_viewable(), what="the window to hide")
    assert "Iconic" not in shell.xprop("WM_STATE")
    assert shell.running()


def test_the_failed_page_is_loaded_again_every_30_s(launch, web, hosts, desktop, tmp_path):
    hosts.map_hosts({CONNECT_HOST: None})
    shell = launch()
    shell.wait_window()
    _wait_for_failure_page(shell, desktop, CASES["unresolvable"], tmp_path, "automatic")
    hosts.map_hosts()
    web.clear_reports()
    web.wait_report("load", host=CONNECT_HOST, timeout=90)


def test_f5_loads_the_failed_page_again(launch, web, desktop, tmp_path):
    web.route(CONNECT_HOST, "/", Response("<h1>bad gateway</h1>", status=502))
    shell = launch()
    shell.wait_window()
    _wait_for_failure_page(shell, desktop, CASES["http-502"], tmp_path, "reload")
    web.page(CONNECT_HOST, "/", CONNECT_PAGE)
    web.clear_reports()
    desktop.x(["xdotool", "key", "--clearmodifiers", "F5"])
    web.wait_report("load", host=CONNECT_HOST, timeout=60)


def test_the_failed_page_is_loaded_again_when_the_network_comes_back(launch, web, hosts, desktop, tmp_path):
    hosts.map_hosts({CONNECT_HOST: None})
    shell = launch()
    shell.wait_window()
    _wait_for_failure_page(shell, desktop, CASES["unresolvable"], tmp_path, "network")
    # Minimised, the window gets no timed retries: only the network can bring the page back.
    desktop.x(["xdotool", "windowminimize", str(shell.window)])
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in shell.net_wm_state(), what="the window to minimise")
    hosts.map_hosts()
    web.clear_reports()
    # A default route is what makes the network available to the desktop.
    subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
    try:
        web.wait_report("load", host=CONNECT_HOST, timeout=90)
    finally:
        subprocess.run(["ip", "route", "del", "default", "dev", "lo"], check=True)
