#!/usr/bin/env bash
# Builds everything and runs every test: the web client's (Vitest) and the
# shell's (GoogleTest and the end-to-end tests in a real window, through CTest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test

(cd web && npm ci --no-audit --no-fund --loglevel=error && npm test)

build_dir=build/test
cmake -S desktop -B "$build_dir" -DQUORIN_PLATFORM_DOMAIN=quorin.test -DQUORIN_BUILD_TESTS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 600
