"""The test's web server: HTTPS on 127.0.0.1:443 (and a second port), plain
HTTP on port 80. Tests publish pages per host and path; pages report back by
POSTing JSON to "/report", which tests wait for."""

import json
import queue
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HTTPS_PORT = 443
OTHER_HTTPS_PORT = 8443
HTTP_PORT = 80

# A page script that reports to the server it came from.
REPORT_SCRIPT = """
<script>
function report(kind, data) {
  return fetch('/report', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({kind, data: data === undefined ? null : data})});
}
</script>
"""


class Response:
    def __init__(self, body, content_type="text/html; charset=utf-8", status=200, headers=None):
        self.body = body.encode() if isinstance(body, str) else body
        self.content_type = content_type
        self.status = status
        self.headers = headers or {}


class WebServer:
    def __init__(self, cert, key, address="127.0.0.1"):
        self._routes = {}
        self._lock = threading.Lock()
        self.reports = queue.Queue()
        self.requests = []
        handler = self._handler_class()
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(str(cert), str(key))
        self._servers = []
        for port, tls in ((HTTPS_PORT, True), (OTHER_HTTPS_PORT, True), (HTTP_PORT, False)):
            server = ThreadingHTTPServer((address, port), handler)
            server.daemon_threads = True
            if tls:
                server.socket = context.wrap_socket(server.socket, server_side=True)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self._servers.append(server)

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    def route(self, host, path, response):
        """Serves `response`: a Response, a str, or callable(handler) that returns one
        or writes the answer itself and returns None."""
        with self._lock:
            self._routes[(host, path)] = response

    def page(self, host, path, body_html, head_html=""):
        html = f"<!DOCTYPE html><html><head><meta charset='utf-8'>{REPORT_SCRIPT}{head_html}</head><body>{body_html}</body></html>"
        self.route(host, path, Response(html))

    def clear_reports(self):
        while not self.reports.empty():
            self.reports.get_nowait()

    def wait_report(self, kind, timeout=90.0, host=None):
        deadline = time.monotonic() + timeout
        kept = []
        try:
            while True:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    seen = [(report["kind"], report["host"]) for report in kept]
                    raise TimeoutError(f"no report {kind!r} within {timeout} s; other reports: {seen}; "
                                       f"last requests: {self.requests[-8:]}")
                try:
                    report = self.reports.get(timeout=remaining)
                except queue.Empty:
                    continue
                if report["kind"] == kind and (host is None or report["host"] == host):
                    return report
                kept.append(report)
        finally:
            for report in kept:
                self.reports.put(report)

    def _take_report(self, body, length, host, port):
        """Queues a page's report. A page whose shell ended in the middle of a
        report leaves a cut body behind; that is no report."""
        try:
            report = json.loads(body) if len(body) == length else None
        except ValueError:
            report = None
        if not isinstance(report, dict) or "kind" not in report:
            return
        report.update(host=host, port=port)
        self.reports.put(report)

    def _lookup(self, host, path):
        with self._lock:
            return self._routes.get((host, path)) or self._routes.get((None, path))

    def _handler_class(self):
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _host(self):
                return (self.headers.get("Host") or "").split(":")[0].lower()

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if self.path == "/report":
                    server._take_report(body, length, self._host(), self.server.server_address[1])
                self._send(Response("", "text/plain", 204))

            def do_GET(self):
                path = self.path.split("?")[0]
                server.requests.append((self._host(), self.path))
                response = server._lookup(self._host(), path)
                if response is None:
                    return self._send(Response("not found", "text/plain", 404))
                if callable(response):
                    # A callable route writes its own answer, or returns one.
                    response = response(self)
                    if response is None:
                        return None
                if isinstance(response, str):
                    response = Response(response)
                self._send(response)

            def _send(self, response):
                self.send_response(response.status)
                self.send_header("Content-Type", response.content_type)
                self.send_header("Content-Length", str(len(response.body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in response.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                if response.body:
                    self.wfile.write(response.body)

        return Handler
