"""The verified self-update in the real shell: a page on the platform domain
asks for an installer, follows its progress, and the shell starts the verified
installer with "/S" and ends."""

import hashlib

from harness.network import CONNECT_HOST, DOMAIN

CHUNK = 64 * 1024
CHUNKS = 8

# The progress handler returns its report's promise: the shell lets the events
# it emitted before its exit finish at their pages, so the last one's report
# reaches the server before the shell ends.
UPDATE_PAGE = """
<script>
// One report after the other, in the order the page saw the events.
let reported = Promise.resolve();
const reportInOrder = (kind, data) => (reported = reported.then(() => report(kind, data)));
addEventListener('load', async () => {
  await shellBridge.listen('desktop-update-progress', (event) => reportInOrder('progress', event.payload));
  // The connection to the server is open before the download starts.
  await report('ready');
  try {
    reportInOrder('result', {ok: true, value: await shellBridge.invoke('install_desktop_update', %(args)s)});
  } catch (error) {
    reportInOrder('result', {ok: false, error, type: typeof error});
  }
});
</script>
"""


def _installer(marker):
    script = f'#!/bin/sh\nprintf "%s\\n" "$@" > "{marker}"\nexit 0\n'.encode()
    padding = b"#" * (CHUNK * CHUNKS - len(script) - 1) + b"\n"
    return script + padding


def _run_update(launch, web, tmp_path, sha256=None):
    marker = tmp_path / "installer-ran"
    body = _installer(marker)
    digest = sha256 or hashlib.sha256(body).hexdigest()
    web.route(DOMAIN, "/downloads/quorin-setup.exe", _StreamingRoute(body))
    args = f"{{url: 'https://{DOMAIN.upper()}/downloads/quorin-setup.exe', sha256: '{digest}'}}"
    web.page(CONNECT_HOST, "/", UPDATE_PAGE % {"args": args})
    shell = launch()
    shell.wait_window()
    return shell, body, marker


class _StreamingRoute:
    """A route that writes the body itself, one chunk at a time."""

    def __init__(self, body):
        self.body = body

    def __call__(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        for start in range(0, len(self.body), CHUNK):
            handler.wfile.write(self.body[start:start + CHUNK])
            handler.wfile.flush()
        return None


def _progress_until_installing(web):
    events = []
    while not events or events[-1].get("status") != "installing":
        events.append(web.wait_report("progress", timeout=120)["data"])
    return events


def test_the_verified_installer_is_started_and_the_shell_ends(launch, web, tmp_path):
    shell, body, marker = _run_update(launch, web, tmp_path)
    events = _progress_until_installing(web)
    assert shell.wait_exit(timeout=120) == 0
    assert marker.read_text() == "/S\n"

    progress, last = events[:-1], events[-1]
    assert progress, "one event per received chunk"
    downloaded = [event["downloaded"] for event in progress]
    assert downloaded == sorted(downloaded) and downloaded[-1] == len(body)
    assert all(event == {"downloaded": event["downloaded"], "total": len(body)} for event in progress)
    assert last == {"downloaded": len(body), "status": "installing", "total": len(body)}


def test_a_wrong_digest_fails_after_the_download_and_the_shell_stays(launch, web, tmp_path):
    shell, body, marker = _run_update(launch, web, tmp_path, sha256="0" * 64)
    result = web.wait_report("result", timeout=120)["data"]
    assert result == {"ok": False, "error": "安装包校验失败，请重试", "type": "string"}
    assert not marker.exists()
    assert shell.running()
