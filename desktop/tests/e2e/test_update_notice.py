"""The built web client inside the real shell offers a newer desktop program
from the Linux desktop version file, below the shell's title bar."""

import json
import os
from pathlib import Path

from conftest import keep_artifact
from harness.network import CONNECT_HOST, DOMAIN
from harness.web_client import report_when_painted, serve_web_client
from harness.web_server import Response

DIST = Path(os.environ["QUORIN_DIST"])
CARD_HEADING = "发现桌面端新版本 1.1.6"


def test_the_card_offers_the_newer_version_below_the_title_bar(launch, web, desktop, tmp_path):
    serve_web_client(web, DIST, CONNECT_HOST, report_when_painted(CARD_HEADING, "card"))
    offer = {"version": "1.1.6", "url": f"https://{DOMAIN}/downloads/setup.exe", "sha256": "a" * 64,
             "notes": "修复若干问题"}
    web.route(DOMAIN, "/desktop-version-linux.json",
              Response(json.dumps(offer), "application/json",
                       headers={"Access-Control-Allow-Origin": f"https://{CONNECT_HOST}"}))
    shell = launch()
    shell.wait_window()
    card = web.wait_report("card", timeout=120)["data"]
    assert card["at"] >= 2200, "the check runs 2.2 s after start"
    assert card["top"] > 32, "the card stands below the title bar"
    assert any(host == DOMAIN and path.startswith("/desktop-version-linux.json?ts=") for host, path in web.requests)
    assert not any(path.startswith("/desktop-version.json") for _, path in web.requests), "the Windows file is not read"
    keep_artifact(desktop.screenshot(tmp_path / "update-card.png"), "update-card.png")
