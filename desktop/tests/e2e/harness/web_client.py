"""The web client's build output served as the platform serves it, and page
scripts that report to the web server when something has been painted."""

import json
from pathlib import Path

from .web_server import Response

TYPES = {".js": "text/javascript", ".css": "text/css", ".json": "application/json", ".png": "image/png",
         ".ico": "image/vnd.microsoft.icon", ".svg": "image/svg+xml", ".html": "text/html; charset=utf-8"}

# Reports `kind` once an element whose own text holds `text` is on the page and
# has been painted: two animation frames after it appeared, the frame that shows
# it has gone to the screen. The data are where it stands in the page and when.
_REPORT_WHEN_PAINTED = """
<script>
new MutationObserver((_, observer) => {
  if (!document.body || !document.body.innerText.includes(%(text)s)) return;
  observer.disconnect();
  const box = [...document.querySelectorAll('*')].find((element) =>
      element.children.length === 0 && element.textContent.includes(%(text)s)).getBoundingClientRect();
  const at = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() =>
    fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
          body: JSON.stringify({kind: %(kind)s, data: {top: box.top, at}})}))));
}).observe(document.documentElement, {childList: true, subtree: true, characterData: true});
</script>
"""


def report_when_painted(text: str, kind: str) -> str:
    """A page script (for the head) that reports `kind` with {top, at} once
    `text` has been painted."""
    return _REPORT_WHEN_PAINTED % {"text": json.dumps(text), "kind": json.dumps(kind)}


def serve_web_client(web, dist: Path, host: str, head_html: str = ""):
    """Serves the build output in `dist` on `host`, with `head_html` added to
    the head of its entry page ("/")."""
    entry = (dist / "index.html").read_text().replace("</head>", head_html + "</head>")
    web.route(host, "/", Response(entry))
    for file in dist.rglob("*"):
        if file.is_file() and file.name != "index.html":
            path = "/" + file.relative_to(dist).as_posix()
            web.route(host, path, Response(file.read_bytes(), TYPES.get(file.suffix, "application/octet-stream")))
