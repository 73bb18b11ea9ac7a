"""Page-bridge benchmark: the shell's page bridge against bare WebKitGTK
floors, on one private desktop and network, in interleaved rounds.

- Round trip: a page makes CALLS sequential calls; the shell's `desktop_version`
  through `shellBridge.invoke` against a bare page posting to a bare script
  message handler with reply that echoes (bridge_floor calls). Figure: time per
  call, and the paired ratio shell / floor (goal: at most 1.2).
- Events: a page listens and asks for EVENTS events in one burst; the shell's
  own event path (event_bench_shell: the shell's platform, context and bridge)
  against one bare webkit_web_view_call_async_javascript_function per event
  (bridge_floor events). Figure: events per second, and the paired ratio
  shell / floor (goal: at least 0.8).
Each page times its own run (performance.now) and reports it to the web server.

Run it inside its own mount and network namespace:
  unshare -m -n /usr/bin/python3 desktop/bench/bridge/run_bridge_bench.py \\
      --shell build/src/quorin-desktop --event-shell build/bench/bridge/event_bench_shell \\
      --floor build/bench/bridge/bridge_floor --rounds 7
"""

import argparse
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "e2e"))
sys.path.insert(0, str(HERE.parent / "startup"))

from harness.desktop import Desktop  # noqa: E402
from harness.network import CONNECT_HOST, Network  # noqa: E402
from harness.shell import Shell  # noqa: E402
from harness.web_server import WebServer  # noqa: E402
from process_tree import end_tree  # noqa: E402

CALLS = 3000
EVENTS = 5000
WARMUP_CALLS = 300
RESULT_TIMEOUT_S = 180.0

# The same loop for both programs; only the call differs.
CALLS_PAGE = """
<script>
addEventListener('load', async () => {
  const call = %(call)s;
  for (let index = 0; index < %(warmup)d; index++) await call();
  const started = performance.now();
  for (let index = 0; index < %(calls)d; index++) await call();
  report('result', {us_per_call: (performance.now() - started) * 1000 / %(calls)d});
});
</script>
"""
SHELL_CALL = "() => shellBridge.invoke('desktop_version')"
FLOOR_CALL = "() => window.webkit.messageHandlers.echo.postMessage('desktop_version')"

EVENTS_PAGE = """
<script>
let heard = 0, started = 0;
function onEvent(event, payload) {
  JSON.parse(payload);
  if (++heard === %(events)d) report('result', {events_per_s: heard * 1000 / (performance.now() - started)});
}
addEventListener('load', async () => {
  %(prepare)s
  started = performance.now();
  %(start)s
});
</script>
"""
SHELL_EVENTS = {
    "prepare": "await shellBridge.listen('bench-event', (event) => onEvent(event.event, JSON.stringify(event.payload)));",
    "start": "shellBridge.invoke('desktop_notify', {title: '%(events)d', body: '', link: ''});",
}
FLOOR_EVENTS = {"prepare": "", "start": "window.webkit.messageHandlers.start.postMessage(%(events)d);"}


class Bench:
    def __init__(self, work: Path, shell: Path, event_shell: Path, floor: Path):
        self.work = work
        self.network = Network(work / "network")
        self.web = WebServer(self.network.cert, self.network.key)
        self.desktop = Desktop(work / "desktop")
        base = f"https://{CONNECT_HOST}"
        self.runs = {
            ("calls", "shell"): (shell, (), "/"),
            ("calls", "floor"): (floor, ("calls", f"{base}/floor-calls"), "/floor-calls"),
            ("events", "shell"): (event_shell, (f"{base}/shell-events",), "/shell-events"),
            ("events", "floor"): (floor, ("events", f"{base}/floor-events"), "/floor-events"),
        }
        pages = {
            "/": CALLS_PAGE % {"call": SHELL_CALL, "warmup": WARMUP_CALLS, "calls": CALLS},
            "/floor-calls": CALLS_PAGE % {"call": FLOOR_CALL, "warmup": WARMUP_CALLS, "calls": CALLS},
            "/shell-events": EVENTS_PAGE % {"events": EVENTS, "prepare": SHELL_EVENTS["prepare"],
                                            "start": SHELL_EVENTS["start"] % {"events": EVENTS}},
            "/floor-events": EVENTS_PAGE % {"events": EVENTS, "prepare": FLOOR_EVENTS["prepare"],
                                            "start": FLOOR_EVENTS["start"] % {"events": EVENTS}},
        }
        for path, body in pages.items():
            self.web.page(CONNECT_HOST, path, body)

    def close(self):
        self.desktop.close()
        self.web.close()

    def run(self, kind, program, label):
        binary, arguments, _ = self.runs[(kind, program)]
        directory = self.work / "runs" / label
        directory.mkdir(parents=True)
        runtime_dir = Path(tempfile.mkdtemp(prefix="qbb-"))
        self.web.clear_reports()
        launched = Shell(binary, self.desktop, directory, arguments, runtime_dir)
        try:
            report = self.web.wait_report("result", timeout=RESULT_TIMEOUT_S, host=CONNECT_HOST)
        except TimeoutError as error:
            raise RuntimeError(f"{kind}/{program}: {error}\nstderr: {launched.stderr()}") from error
        finally:
            end_tree(launched)
            shutil.rmtree(runtime_dir, ignore_errors=True)
        return report["data"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", type=Path, required=True)
    parser.add_argument("--event-shell", type=Path, required=True)
    parser.add_argument("--floor", type=Path, required=True)
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()
    work = Path(tempfile.mkdtemp(prefix="bridge-bench-"))
    bench = Bench(work, options.shell.resolve(), options.event_shell.resolve(), options.floor.resolve())
    figures = {"calls": [], "events": []}
    try:
        for number in range(options.rounds):
            order = ("shell", "floor") if number % 2 == 0 else ("floor", "shell")
            for kind, field in (("calls", "us_per_call"), ("events", "events_per_s")):
                pair = {program: bench.run(kind, program, f"{kind}-{number}-{program}")[field] for program in order}
                figures[kind].append(pair)
                print(f"round {number + 1}/{options.rounds} {kind}: shell {pair['shell']:.1f} floor {pair['floor']:.1f}"
                      f" ratio {pair['shell'] / pair['floor']:.3f}", flush=True)
    finally:
        bench.close()
        shutil.rmtree(work, ignore_errors=True)
    for kind, unit in (("calls", "µs per call"), ("events", "events per s")):
        shell = statistics.median(pair["shell"] for pair in figures[kind])
        floor = statistics.median(pair["floor"] for pair in figures[kind])
        ratio = statistics.median(pair["shell"] / pair["floor"] for pair in figures[kind])
        print(f"{kind}: shell {shell:.1f} {unit}, floor {floor:.1f} {unit}, median paired ratio {ratio:.3f}")


if __name__ == "__main__":
    main()
