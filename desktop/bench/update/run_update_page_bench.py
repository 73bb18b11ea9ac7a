"""Update throughput in the real shell, with every progress event delivered to
a real page, against `curl -o FILE URL && sha256sum FILE` on the same file in
the same run, in interleaved rounds.

The page on the connect host listens to `desktop-update-progress` (counting
the events and keeping the last byte count) and calls install_desktop_update
for a stand-in installer with a digest that does not match: the whole file is
downloaded, written, hashed and announced, then refused, so the shell keeps
running for the next round. The page measures from the call to its rejection.
The installer is served by update_bench_driver (cpp-httplib over TLS), the same
server for both sides.

Run it inside its own mount and network namespace:
  unshare -m -n /usr/bin/python3 desktop/bench/update/run_update_page_bench.py \\
      --shell build-bench/src/quorin-desktop --driver build-bench/bench/update/update_bench_driver
"""

import argparse
import hashlib
import json
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parents[2] / "tests" / "e2e"
sys.path.insert(0, str(E2E_DIR))

from harness.desktop import Desktop  # noqa: E402
from harness.network import CONNECT_HOST, DOMAIN, Network  # noqa: E402
from harness.shell import Shell  # noqa: E402
from harness.waiting import wait_until  # noqa: E402
from harness.web_server import Response, WebServer  # noqa: E402

MIB = 1024 * 1024
DEFAULT_SIZES_MIB = (16, 256)
DEFAULT_ROUNDS = 5
GOAL_RATIO = 1.5
WRONG_DIGEST = "0" * 64

# Waits for the driver's word before each round ("/next" answers with the
# address to fetch, or nothing to stop) and reports every round.
PAGE = """
<script>
let events = 0, downloaded = 0;
addEventListener('load', async () => {
  await shellBridge.listen('desktop-update-progress', (event) => { events += 1; downloaded = event.payload.downloaded; });
  await report('ready');
  for (;;) {
    const next = await (await fetch('/next', {cache: 'no-store'})).text();
    if (!next) break;
    events = 0; downloaded = 0;
    const started = performance.now();
    let error = null;
    try { await shellBridge.invoke('install_desktop_update', {url: next, sha256: '%s'}); }
    catch (rejection) { error = String(rejection); }
    await report('round', {seconds: (performance.now() - started) / 1000, events, downloaded, error});
  }
});
</script>
""" % WRONG_DIGEST


def start_file_server(driver, network, files, work):
    port_file = work / "port"
    server = subprocess.Popen([str(driver), "serve", str(network.cert), str(network.key), str(files), str(port_file)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    wait_until(lambda: port_file.exists() and port_file.read_text().strip(), timeout=30, what="the file server")
    return server, int(port_file.read_text())


def baseline(url, ca_file, work):
    target = work / "baseline.bin"
    started = time.monotonic()
    subprocess.run(["curl", "-s", "-o", str(target), "--cacert", str(ca_file), url], check=True)
    subprocess.run(["sha256sum", str(target)], check=True, stdout=subprocess.DEVNULL)
    seconds = time.monotonic() - started
    target.unlink()
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", type=Path, required=True)
    parser.add_argument("--driver", type=Path, required=True)
    parser.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS)
    parser.add_argument("--sizes", type=int, nargs="+", default=list(DEFAULT_SIZES_MIB), help="file sizes in MiB")
    arguments = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="quorin-update-page-bench-"))
    files = work / "files"
    files.mkdir()
    for size in arguments.sizes:
        with open(files / f"installer-{size}.bin", "wb") as out:
            out.write(b"#!/bin/true\n")
            out.write(os.urandom(size * MIB - 12))

    network = Network(work / "network")
    web = WebServer(network.cert, network.key)
    server, port = start_file_server(arguments.driver.resolve(), network, files, work)
    desktop = Desktop(work / "desktop")
    nexts = queue.Queue()
    web.page(CONNECT_HOST, "/", PAGE)
    web.route(CONNECT_HOST, "/next", lambda handler: Response(nexts.get(), "text/plain"))
    shell = Shell(arguments.shell.resolve(), desktop, work / "shell")
    results = {}
    try:
        web.wait_report("ready", timeout=120)
        for size in arguments.sizes:
            url = f"https://{DOMAIN}:{port}/installer-{size}.bin"
            pairs = []
            for number in range(arguments.rounds):
                base = baseline(url, network.ca_cert, work)
                nexts.put(url)
                round_report = web.wait_report("round", timeout=900)["data"]
                if round_report["downloaded"] != size * MIB or "安装包校验失败" not in (round_report["error"] or ""):
                    raise RuntimeError(f"unexpected round: {round_report}")
                pairs.append((base, round_report["seconds"], round_report["events"]))
                print(f"{size:4d} MiB round {number + 1}: curl+sha256sum {base:.3f} s, shell with page"
                      f" {round_report['seconds']:.3f} s, {round_report['events']} events, ratio {base / round_report['seconds']:.2f}",
                      flush=True)
            base_total = sum(base for base, _, _ in pairs)
            shell_total = sum(seconds for _, seconds, _ in pairs)
            ratios = [base / seconds for base, seconds, _ in pairs]
            results[size] = {"ratio_of_totals": base_total / shell_total, "median_ratio": statistics.median(ratios),
                             "shell_mib_s": size * len(pairs) / shell_total, "curl_mib_s": size * len(pairs) / base_total,
                             "events_median": statistics.median(events for _, _, events in pairs)}
        nexts.put("")
    finally:
        shell.stop()
        desktop.close()
        web.close()
        os.killpg(server.pid, signal.SIGKILL)
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    for size, figures in results.items():
        print(f"{size:4d} MiB: throughput relative to curl -o + sha256sum {figures['ratio_of_totals']:.2f}"
              f" (median of rounds {figures['median_ratio']:.2f}; shell {figures['shell_mib_s']:.0f} MiB/s,"
              f" curl {figures['curl_mib_s']:.0f} MiB/s; {figures['events_median']:.0f} events per download;"
              f" goal >= {GOAL_RATIO}: {'met' if figures['ratio_of_totals'] >= GOAL_RATIO else 'NOT met'})")
    print(json.dumps(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
