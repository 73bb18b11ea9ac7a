#!/usr/bin/env bash
# URL parse, ours beside the page engine's, in interleaved rounds on the same
# machine: prints the median nanoseconds per byte of each address set and the
# ratio ours / engine (goal: at most 3).
#
# usage: run_url_bench.sh BUILD_DIR [ROUNDS]
# BUILD_DIR is a build with -DQUORIN_BUILD_BENCHMARKS=ON (Release for figures).
# Without a display it starts a private Xvfb for the engine and ends it again.
set -euo pipefail

build=${1:?usage: run_url_bench.sh BUILD_DIR [ROUNDS]}
rounds=${2:-5}
ours="$build/bench/url/url_parse_bench"
engine="$build/bench/url/engine_url_bench"
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
fi
export NO_AT_BRIDGE=1

for round in $(seq "$rounds"); do
  "$ours" --benchmark_format=json --benchmark_min_time=0.5 >"$work/ours-$round.json" 2>/dev/null
  "$engine" 1 >"$work/engine-$round.jsonl" 2>/dev/null
done

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
ours, engine = {}, {}
for r in range(1, rounds + 1):
    for b in json.load(open(f"{work}/ours-{r}.json"))["benchmarks"]:
        ours.setdefault(b["name"].split("/", 1)[1], []).append(b["ns_per_byte"])
    for line in open(f"{work}/engine-{r}.jsonl"):
        e = json.loads(line)
        engine.setdefault(e["name"], []).append(e["ns_per_byte"])
print(f"{'addresses':16} {'ours ns/B':>10} {'engine ns/B':>12} {'ratio':>6}   (median of {rounds} rounds)")
for name in ours:
    o, e = statistics.median(ours[name]), statistics.median(engine[name])
    print(f"{name:16} {o:10.2f} {e:12.2f} {o / e:6.2f}")
PY
