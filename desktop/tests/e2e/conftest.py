"""Fixtures of the end-to-end tests. Each test module gets its own desktop
(X server, window manager, session bus, tray watcher); the whole run shares
one isolated network with the test web server."""

import os
import shutil
from pathlib import Path

import pytest

from harness.desktop import Desktop
from harness.network import CONNECT_HOST, Network
from harness.shell import Shell
from harness.tray import Tray
from harness.web_server import WebServer

SHELL = Path(os.environ["QUORIN_SHELL"])
ARTIFACTS = Path(os.environ.get("QUORIN_E2E_ARTIFACTS", "/tmp/quorin-e2e"))

# The connect page: reports its load, then stays as it is.
CONNECT_PAGE = "<h1>connect</h1><script>addEventListener('load', () => report('load', location.href));</script>"


@pytest.fixture(scope="session")
def work_dir(tmp_path_factory):
    return tmp_path_factory.mktemp("e2e")


@pytest.fixture(scope="session")
def network(work_dir):
    return Network(work_dir / "network")


@pytest.fixture(scope="session")
def web(network):
    server = WebServer(network.cert, network.key)
    yield server
    server.close()


@pytest.fixture(autouse=True)
def connect_page(web):
    web.page(CONNECT_HOST, "/", CONNECT_PAGE)
    web.clear_reports()


@pytest.fixture(scope="module")
def desktop(work_dir, request):
    desktop = Desktop(work_dir / f"desktop-{request.module.__name__}")
    yield desktop
    desktop.close()


@pytest.fixture
def tray(desktop):
    client = Tray(desktop.bus_address)
    yield client
    client.close()


@pytest.fixture
def launch(desktop, tmp_path):
    """Starts shells on the module's desktop; all of them end with the test."""
    started = []

    def start(arguments=(), runtime_dir=None, binary=SHELL, env=None):
        shell = Shell(binary, desktop, tmp_path / "shell", arguments, runtime_dir, env)
        started.append(shell)
        return shell

    yield start
    for shell in started:
        shell.stop()


@pytest.fixture
def shell(launch, web):
    """A running shell whose window shows the loaded connect page."""
    running = launch()
    running.wait_window()
    web.wait_report("load", host=CONNECT_HOST, timeout=120)
    return running


def keep_artifact(path: Path, name: str):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shutil.copy(path, ARTIFACTS / name)
    return ARTIFACTS / name
