"""Start-up benchmark: the shell against a bare GTK + WebKitGTK window (the
floor) loading the same connect page, on one private desktop and network.

For each start it measures
  - the time from exec to the page's `load`, taken when the page's report
    reaches the test web server, relative to the moment just before the
    driver executes the program;
  - the proportional memory (PSS) summed over the program's process tree (the
    UI process and the web and network processes it starts), read from
    /proc/PID/smaps_rollup a fixed time after the load.
Starts are interleaved (shell, floor, then floor, shell, ...), each with a
fresh XDG_RUNTIME_DIR and HOME, and the two starts of a round are compared
with each other: medians, the median of the paired time ratios
(shell / floor) and the median of the paired PSS differences.

Run it inside its own mount and network namespace:
  unshare -m -n /usr/bin/python3 desktop/bench/startup/run_startup_bench.py \\
      --shell build-bench/src/quorin-desktop --floor build-bench/bench/startup/startup_floor --rounds 40
"""

import argparse
import json
import os
import queue
import shutil
import statistics
import sys
import tempfile
import time
from dataclasses import asdict
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parents[2] / "tests" / "e2e"
sys.path.insert(0, str(E2E_DIR))

from harness.desktop import Desktop  # noqa: E402
from harness.network import CONNECT_HOST, Network  # noqa: E402
from harness.shell import Shell  # noqa: E402
from harness.web_server import WebServer  # noqa: E402
from startup_figures import FLOOR, PROGRAMS, SHELL, Start, print_summary, summarise  # noqa: E402
from process_tree import end_tree, tree_memory  # noqa: E402

CONNECT_URL = f"https://{CONNECT_HOST}/"
# The connect page: reports its load, then stays as it is.
CONNECT_PAGE = "<h1>connect</h1><script>addEventListener('load', () => report('load', location.href));</script>"
LOAD_REPORT = "load"

DEFAULT_ROUNDS = 40
MINIMUM_ROUNDS = 40
DEFAULT_WARMUP_ROUNDS = 1
LOAD_TIMEOUT_S = 60.0
SETTLE_AFTER_LOAD_S = 2.0

# Variables that would point a start at caches and settings outside its fresh
# HOME; without them every XDG directory derives from HOME.
XDG_HOME_VARIABLES = ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")


class StampedReports(queue.Queue):
    """The web server's report queue, stamping each report with the moment it
    arrives (once: reports put back by a waiter keep their first stamp)."""

    def put(self, item, block=True, timeout=None):
        item.setdefault("arrived", time.monotonic())
        super().put(item, block, timeout)


class Bench:
    """One private network, web server and desktop for the whole run."""

    def __init__(self, work: Path, shell: Path, floor: Path):
        self.work = work
        self.binaries = {SHELL: shell, FLOOR: floor}
        self.arguments = {SHELL: (), FLOOR: (CONNECT_URL,)}
        self.network = Network(work / "network")
        self.web = WebServer(self.network.cert, self.network.key)
        self.web.reports = StampedReports()
        self.web.page(CONNECT_HOST, "/", CONNECT_PAGE)
        self.desktop = Desktop(work / "desktop")
        for name in XDG_HOME_VARIABLES:
            self.desktop.env.pop(name, None)

    def close(self):
        self.desktop.close()
        self.web.close()

    def start(self, program, round_number, label) -> Start:
        directory = self.work / "starts" / f"{label}-{round_number:02d}-{program}"
        directory.mkdir(parents=True)
        # A short path: the shell's hand-over socket lives here.
        runtime_dir = Path(tempfile.mkdtemp(prefix="qsb-"))
        self.web.clear_reports()
        exec_time = time.monotonic()
        launched = Shell(self.binaries[program], self.desktop, directory, self.arguments[program], runtime_dir)
        try:
            report = self._wait_load(launched, program)
            time.sleep(SETTLE_AFTER_LOAD_S)  # the measuring point itself, not a wait for an event
            memory = tree_memory(launched.pid)
        finally:
            end_tree(launched)
            shutil.rmtree(runtime_dir, ignore_errors=True)
        return Start(program=program, round=round_number, load_s=report["arrived"] - exec_time, **memory)

    def _wait_load(self, launched, program):
        try:
            return self.web.wait_report(LOAD_REPORT, timeout=LOAD_TIMEOUT_S, host=CONNECT_HOST)
        except TimeoutError as error:
            raise RuntimeError(f"the {program} did not load the connect page: {error}\n"
                               f"running: {launched.running()}\nstderr: {launched.stderr()}") from error


def order_of(round_number):
    """Alternates which program goes first."""
    return PROGRAMS if round_number % 2 == 0 else tuple(reversed(PROGRAMS))


def run_rounds(bench, rounds, label):
    pairs = []
    for number in range(rounds):
        pair = {program: bench.start(program, number, label) for program in order_of(number)}
        shell, floor = pair[SHELL], pair[FLOOR]
        print(f"{label} {number + 1:2d}/{rounds}: shell {shell.load_s:.3f} s {shell.pss_mib:6.1f} MiB"
              f" | floor {floor.load_s:.3f} s {floor.pss_mib:6.1f} MiB"
              f" | ratio {shell.load_s / floor.load_s:.3f}", flush=True)
        pairs.append(pair)
    return pairs


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", type=Path, required=True, help="the shell built for the test domain")
    parser.add_argument("--floor", type=Path, required=True, help="the startup_floor program")
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS,
                        help=f"measured rounds ({MINIMUM_ROUNDS} or more for figures worth reporting)")
    parser.add_argument("--warmup", type=int, default=DEFAULT_WARMUP_ROUNDS,
                        help="unmeasured rounds first, so that the file cache is warm for both")
    parser.add_argument("--json", type=Path, help="also write every start and the summary here")
    parser.add_argument("--keep", action="store_true", help="keep the work directory (logs, stderr of each start)")
    arguments = parser.parse_args()
    if arguments.rounds < 1 or arguments.warmup < 0:
        parser.error("--rounds must be at least 1 and --warmup at least 0")
    if arguments.rounds < MINIMUM_ROUNDS:
        print(f"note: fewer than {MINIMUM_ROUNDS} rounds; the figures are only a rough look", flush=True)
    for binary in (arguments.shell, arguments.floor):
        if not os.access(binary, os.X_OK):
            parser.error(f"{binary} is not an executable")
    return arguments


def main():
    arguments = parse_arguments()
    work = Path(tempfile.mkdtemp(prefix="quorin-startup-bench-"))
    bench = Bench(work, arguments.shell.resolve(), arguments.floor.resolve())
    try:
        run_rounds(bench, arguments.warmup, "warm-up")
        pairs = run_rounds(bench, arguments.rounds, "round")
    finally:
        bench.close()
        if arguments.keep:
            print(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    summary = summarise(pairs)
    print_summary(summary)
    if arguments.json:
        starts = [asdict(start) for pair in pairs for start in pair.values()]
        arguments.json.write_text(json.dumps({"summary": summary, "starts": starts}, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
