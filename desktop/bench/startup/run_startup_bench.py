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
fresh XDG_RUNTIME_DIR and HOME, and the pairs of one round are compared with
each other: medians, the median of the paired time ratios (shell / floor) and
the median of the paired PSS differences.

Run it inside its own mount and network namespace:
  unshare -m -n /usr/bin/python3 desktop/bench/startup/run_startup_bench.py \
      --shell build-bench/src/quorin-desktop --floor build-bench/bench/startup/startup_floor --rounds 20
"""

import argparse
import json
import os
import queue
import shutil
import signal
import statistics
import sys
import tempfile
import time
from dataclasses import asdict, dataclass
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parents[2] / "tests" / "e2e"
sys.path.insert(0, str(E2E_DIR))

from harness.desktop import Desktop  # noqa: E402
from harness.network import CONNECT_HOST, Network  # noqa: E402
from harness.shell import Shell  # noqa: E402
from harness.waiting import wait_until  # noqa: E402
from harness.web_server import WebServer  # noqa: E402

CONNECT_URL = f"https://{CONNECT_HOST}/"
# The connect page: reports its load, then stays as it is.
CONNECT_PAGE = "<h1>connect</h1><script>addEventListener('load', () => report('load', location.href));</script>"
LOAD_REPORT = "load"

DEFAULT_ROUNDS = 20
MINIMUM_ROUNDS = 20
DEFAULT_WARMUP_ROUNDS = 1
LOAD_TIMEOUT_S = 60.0
SETTLE_AFTER_LOAD_S = 2.0
EXIT_TIMEOUT_S = 30.0

TIME_RATIO_GOAL = 1.05
PSS_DIFFERENCE_GOAL_MIB = 8.0
KIB_PER_MIB = 1024.0

SHELL, FLOOR = "shell", "floor"
# Variables that would point a start at caches and settings outside its fresh
# HOME; without them every XDG directory derives from HOME.
XDG_HOME_VARIABLES = ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")


@dataclass
class Start:
    program: str
    round: int
    load_s: float
    pss_kib: int
    processes: dict  # command name -> PSS in KiB, summed over processes of that name


class StampedReports(queue.Queue):
    """The web server's report queue, stamping each report with the moment it
    arrives (once: reports put back by a waiter keep their first stamp)."""

    def put(self, item, block=True, timeout=None):
        item.setdefault("arrived", time.monotonic())
        super().put(item, block, timeout)


# --- The process tree -------------------------------------------------------

def _stat_fields(pid):
    """(ppid, session id) of a process, or None when it is gone."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # The command name is in parentheses and may hold spaces; fields after it
    # start with the state: state ppid pgrp session ...
    after_name = text[text.rindex(")") + 2:].split()
    return int(after_name[1]), int(after_name[3])


def process_tree(root):
    """The root and every process descending from it or sharing its session
    (the shell starts its own session; a web process that left the tree by
    double forking still belongs to it)."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(int(entry))
            if fields:
                parents[int(entry)], sessions[int(entry)] = fields
    members = {root} | {pid for pid, session in sessions.items() if session == root}
    grown = True
    while grown:
        children = {pid for pid, parent in parents.items() if parent in members} - members
        members |= children
        grown = bool(children)
    return sorted(pid for pid in members if pid in parents)


def pss_kib(pid):
    """The process's proportional set size in KiB, or None when it is gone."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


def command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except (FileNotFoundError, ProcessLookupError):
        return "?"


def tree_pss(root):
    total, by_name = 0, {}
    for pid in process_tree(root):
        size = pss_kib(pid)
        if size is None:
            continue
        total += size
        name = command_name(pid)
        by_name[name] = by_name.get(name, 0) + size
    return total, by_name


def end_tree(launched):
    """Kills the program's process group, then any process of its tree that
    is still there, by PID, and waits until the whole tree is gone so that the
    next start has the machine to itself."""
    root = launched.pid
    survivors = [pid for pid in process_tree(root) if pid != root]
    launched.stop()
    for pid in survivors:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    wait_until(lambda: all(_stat_fields(pid) is None for pid in survivors), EXIT_TIMEOUT_S,
               "the program's processes to end")


# --- One start ----------------------------------------------------------------

class Bench:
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

    def start(self, program, round_number, label):
        directory = self.work / "starts" / f"{label}-{round_number:02d}-{program}"
        directory.mkdir(parents=True)
        # A short path: the shell's hand-over socket lives here.
        runtime_dir = Path(tempfile.mkdtemp(prefix="qsb-"))
        self.web.clear_reports()
        exec_time = time.monotonic()
        launched = Shell(self.binaries[program], self.desktop, directory, self.arguments[program], runtime_dir)
        try:
            report = self._wait_load(launched, program)
            load_s = report["arrived"] - exec_time
            time.sleep(SETTLE_AFTER_LOAD_S)  # the measuring point itself, not a wait for an event
            total, by_name = tree_pss(launched.pid)
        finally:
            end_tree(launched)
            shutil.rmtree(runtime_dir, ignore_errors=True)
        return Start(program, round_number, load_s, total, by_name)

    def _wait_load(self, launched, program):
        try:
            return self.web.wait_report(LOAD_REPORT, timeout=LOAD_TIMEOUT_S, host=CONNECT_HOST)
        except TimeoutError as error:
            raise RuntimeError(f"the {program} did not load the connect page: {error}\n"
                               f"running: {launched.running()}\nstderr: {launched.stderr()}") from error


# --- The run and its figures ----------------------------------------------------

def order_of(round_number):
    """Alternates which program goes first."""
    return (SHELL, FLOOR) if round_number % 2 == 0 else (FLOOR, SHELL)


def run_rounds(bench, rounds, label, log):
    results = []
    for number in range(rounds):
        pair = {}
        for program in order_of(number):
            pair[program] = bench.start(program, number, label)
        log(f"{label} {number + 1:2d}/{rounds}: shell {pair[SHELL].load_s:.3f} s {mib(pair[SHELL].pss_kib):7.1f} MiB"
            f" | floor {pair[FLOOR].load_s:.3f} s {mib(pair[FLOOR].pss_kib):7.1f} MiB"
            f" | ratio {pair[SHELL].load_s / pair[FLOOR].load_s:.3f}")
        results.append(pair)
    return results


def mib(kib):
    return kib / KIB_PER_MIB


def summarise(pairs):
    shell_load = [pair[SHELL].load_s for pair in pairs]
    floor_load = [pair[FLOOR].load_s for pair in pairs]
    shell_pss = [mib(pair[SHELL].pss_kib) for pair in pairs]
    floor_pss = [mib(pair[FLOOR].pss_kib) for pair in pairs]
    ratio = statistics.median(s / f for s, f in zip(shell_load, floor_load))
    difference = statistics.median(s - f for s, f in zip(shell_pss, floor_pss))
    return {
        "rounds": len(pairs),
        "load_s": {"shell_median": statistics.median(shell_load), "floor_median": statistics.median(floor_load),
                   "paired_ratio_median": ratio, "goal_ratio": TIME_RATIO_GOAL, "met": ratio <= TIME_RATIO_GOAL},
        "pss_mib": {"shell_median": statistics.median(shell_pss), "floor_median": statistics.median(floor_pss),
                    "paired_difference_median": difference, "goal_difference": PSS_DIFFERENCE_GOAL_MIB,
                    "met": difference <= PSS_DIFFERENCE_GOAL_MIB},
        "pss_by_process_mib": {program: median_by_process([pair[program] for pair in pairs])
                               for program in (SHELL, FLOOR)},
    }


def median_by_process(starts):
    names = sorted({name for start in starts for name in start.processes})
    return {name: round(mib(statistics.median(start.processes.get(name, 0) for start in starts)), 1)
            for name in names}


def print_summary(summary):
    load, pss = summary["load_s"], summary["pss_mib"]
    verdict = {True: "met", False: "NOT met"}
    print(f"\nrounds: {summary['rounds']} (interleaved, alternating first)")
    print(f"exec -> load   shell median {load['shell_median']:.3f} s, floor median {load['floor_median']:.3f} s, "
          f"median paired ratio {load['paired_ratio_median']:.3f} "
          f"(goal <= {load['goal_ratio']:.2f}: {verdict[load['met']]})")
    print(f"PSS after load shell median {pss['shell_median']:.1f} MiB, floor median {pss['floor_median']:.1f} MiB, "
          f"median paired difference {pss['paired_difference_median']:+.1f} MiB "
          f"(goal <= {pss['goal_difference']:.0f} MiB: {verdict[pss['met']]})")
    for program, sizes in summary["pss_by_process_mib"].items():
        print(f"  {program} PSS by process (median MiB): " + ", ".join(f"{n} {s}" for n, s in sizes.items()))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", type=Path, required=True, help="the shell built for the test domain")
    parser.add_argument("--floor", type=Path, required=True, help="the startup_floor program")
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS, help=f"measured rounds ({MINIMUM_ROUNDS} or more for figures worth reporting)")
    parser.add_argument("--warmup", type=int, default=DEFAULT_WARMUP_ROUNDS,
                        help="unmeasured rounds first, so that the file cache is warm for both")
    parser.add_argument("--json", type=Path, help="also write every start and the summary here")
    parser.add_argument("--keep", action="store_true", help="keep the work directory (logs, stderr of each start)")
    arguments = parser.parse_args()
    if arguments.rounds < 1:
        parser.error("--rounds must be at least 1")
    if arguments.rounds < MINIMUM_ROUNDS:
        print(f"note: fewer than {MINIMUM_ROUNDS} rounds; the figures are only a rough look", file=sys.stderr)
    for binary in (arguments.shell, arguments.floor):
        if not os.access(binary, os.X_OK):
            parser.error(f"{binary} is not an executable")
    return arguments


def main():
    arguments = parse_arguments()
    work = Path(tempfile.mkdtemp(prefix="quorin-startup-bench-"))
    bench = Bench(work, arguments.shell.resolve(), arguments.floor.resolve())

    def log(line):
        print(line, flush=True)

    try:
        run_rounds(bench, arguments.warmup, "warm-up", log)
        pairs = run_rounds(bench, arguments.rounds, "round", log)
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
