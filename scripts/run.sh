#!/usr/bin/env bash
# Builds the shell and starts it. Without a display it starts a virtual one
# (Xvfb) with a private session bus, saves a screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build_dir=build/run
cmake -S desktop -B "$build_dir" -DQUORIN_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
shell="$PWD/$build_dir/src/quorin-desktop"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$shell"
fi

screenshot="$PWD/$build_dir/screenshot.png"
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  dbus-run-session -- bash -c '
    set -u
    export NO_AT_BRIDGE=1
    "$1" & shell_pid=$!
    trap "kill $shell_pid 2>/dev/null" INT TERM
    for _ in $(seq 1 300); do
      xwininfo -root -tree 2>/dev/null | grep -q "澈屿数字云" && break
      kill -0 $shell_pid 2>/dev/null || break
      sleep 0.1
    done
    sleep 2  # let the page paint before the picture is taken
    import -window root "$2" && echo "screenshot: $2"
    echo "the shell runs on a virtual display (process $shell_pid); press Ctrl+C to stop it"
    wait $shell_pid' run-shell "$shell" "$screenshot"
