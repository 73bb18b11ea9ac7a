"""The built web client inside the real shell offers a newer desktop program
from the Linux desktop version file, below the shell's title bar."""

import json
import os
from pathlib import Path

from conftest import keep_artifact
from harness.network import CONNECT_HOST, DOMAIN
from harness.web_server import Response

DIST = Path(os.environ["QUORIN_DIST"])
CARD_HEADING = "发现桌面端新版本 1.1.6"

# Added to the served entry page: reports once the card's heading is shown.
WATCH_CARD = """
<script>
new MutationObserver((_, observer) => {
  if (!document.body || !document.body.innerText.includes(%s)) return;
  observer.disconnect();
  const box = [...document.querySelectorAll('*')].find((element) =>
      element.children.length === 0 && element.textContent.includes(%s)).getBoundingClientRect();
  const at = performance.now();
  // Reported once the card has been painted, for the screenshot.
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>
    fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
          body: JSON.stringify({kind: 'card', data: {top: box.top, at}})}))));
}).observe(document.documentElement, {childList: true, subtree: true, characterData: true});
</script>
""" % (json.dumps(CARD_HEADING), json.dumps(CARD_HEADING))

TYPES = {".js": "text/javascript", ".css": "text/css", ".json": "application/json", ".png": "image/png",
         ".ico": "image/vnd.microsoft.icon", ".svg": "image/svg+xml", ".html": "text/html; charset=utf-8"}


def _serve_client(web):
    entry = (DIST / "index.html").read_text().replace("</head>", WATCH_CARD + "</head>")
    web.route(CONNECT_HOST, "/", Response(entry))
    for file in DIST.rglob("*"):
        if file.is_file() and file.name != "index.html":
            path = "/" + file.relative_to(DIST).as_posix()
            web.route(CONNECT_HOST, path, Response(file.read_bytes(), TYPES.get(file.suffix, "application/octet-stream")))


def test_the_card_offers_the_newer_version_below_the_title_bar(launch, web, desktop, tmp_path):
    _serve_client(web)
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
