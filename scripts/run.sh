#!/usr/bin/env bash
# Builds the shell and starts it for a person to look at.
#
#   bash scripts/run.sh                  on the local demo platform (no host
#                                        outside this machine is contacted)
#   bash scripts/run.sh --platform       the production build on the real platform
#   bash scripts/run.sh --build-dir DIR  the local demo platform with the ready
#                                        build in DIR (no set-up, no build)
#
# Without a display it starts a virtual one, saves a screenshot and prints its
# path. Ctrl+C ends everything it started. scripts/run_shell.py tells the rest.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/run.sh [--platform] [--build-dir DIR]" >&2
  exit 2
}

platform=()
build_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --platform) platform=(--platform) ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir="$2"; shift ;;
    *) usage ;;
  esac
  shift
done

if [ -z "$build_dir" ]; then
  bash scripts/install-deps.sh
  if [ "${#platform[@]}" -gt 0 ]; then
    build_dir=build/run
    settings=()
  else
    build_dir=build/demo
    # The test domain, and the next version's installer for the update card.
    settings=(-DQUORIN_PLATFORM_DOMAIN=quorin.test -DQUORIN_BUILD_NEWER_VERSION=ON)
  fi
  # The build runs "npm ci" for the web client when its modules are missing or
  # older than its lock file.
  cmake -S desktop -B "$build_dir" "${settings[@]}" -DQUORIN_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir" -j"$(nproc)"
fi

# The system's Python, which has the GObject bindings the harness uses.
exec /usr/bin/python3 scripts/run_shell.py --build-dir "$build_dir" "${platform[@]}"
