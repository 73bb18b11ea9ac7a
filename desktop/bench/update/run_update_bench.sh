#!/usr/bin/env bash
# Downloads a stand-in installer over loopback HTTPS through the whole update
# task and compares it with `curl -o FILE URL && sha256sum FILE` on the same
# file in the same run, in interleaved rounds. Reports the throughput ratio and
# the driver's peak memory (VmHWM) for a small and a large installer.
#
# usage: run_update_bench.sh path/to/update_bench_driver [rounds]
set -euo pipefail

driver=$(realpath "$1")
rounds=${2:-3}
small_mib=16
large_mib=256
host=dl.quorin.test

work=$(mktemp -d /tmp/quorin-update-bench-XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Certificates for the test domain, signed by a throw-away CA.
key_options=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${key_options[@]}" -keyout "$work/ca.key" -out "$work/ca.crt" -days 1 \
  -subj /CN=Quorin-Bench-CA >/dev/null 2>&1
openssl req "${key_options[@]}" -keyout "$work/server.key" -out "$work/server.csr" -subj /CN=$host >/dev/null 2>&1
printf 'subjectAltName=DNS:%s\n' "$host" >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -days 1 \
  -extfile "$work/server.ext" -out "$work/server.crt" >/dev/null 2>&1

# Stand-in installers: a script for /bin/true followed by random bytes.
mkdir -p "$work/files"
for mib in $small_mib $large_mib; do
  { printf '#!/bin/true\n'; head -c $((mib * 1024 * 1024 - 12)) /dev/urandom; } >"$work/files/installer-$mib.bin"
done

"$driver" serve "$work/server.crt" "$work/server.key" "$work/files" "$work/port" &
server_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

run_baseline() {
  local url=$1 start
  start=$(now)
  curl -s -o "$work/baseline.bin" --cacert "$work/ca.crt" --resolve "$host:$port:127.0.0.1" "$url" &&
    sha256sum "$work/baseline.bin" >/dev/null
  elapsed "$start" "$(now)"
}

run_update() {
  local url=$1 digest=$2 start line
  mkdir -p "$work/tmp"
  start=$(now)
  line=$("$driver" download "$url" "$digest" "$work/ca.crt" "$host" "$port" "$work/tmp")
  echo "$(elapsed "$start" "$(now)") $line"
}

for mib in $small_mib $large_mib; do
  file="$work/files/installer-$mib.bin"
  digest=$(sha256sum "$file" | cut -d' ' -f1)
  url="https://$host:$port/installer-$mib.bin"
  base_total=0
  update_total=0
  for round in $(seq 1 "$rounds"); do
    base=$(run_baseline "$url")
    read -r update rest < <(run_update "$url" "$digest")
    base_total=$(calc "$base_total + $base")
    update_total=$(calc "$update_total + $update")
    printf '%4d MiB round %d: baseline %.3f s, update %.3f s, %s\n' "$mib" "$round" "$base" "$update" "$rest"
  done
  printf '%4d MiB: throughput relative to baseline %.2f (update %.0f MiB/s, baseline %.0f MiB/s)\n' "$mib" \
    "$(calc "$base_total / $update_total")" \
    "$(calc "$mib * $rounds / $update_total")" "$(calc "$mib * $rounds / $base_total")"
done
