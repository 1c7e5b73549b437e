#!/usr/bin/env bash
# Builds everything and runs every test with ctest: the Linux build first, then the Windows module,
# cross-built into build-win/ and tested under Wine against the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
start=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
echo "Linux build and tests: $((SECONDS - start)) s"

start=$SECONDS
scripts/build-windows.sh
echo "Windows cross build: $((SECONDS - start)) s"
start=$SECONDS
# One at a time: the checks share one Wine prefix, and the editor's runs on its own X server.
ctest --test-dir build-win --output-on-failure
echo "Windows tests under Wine: $((SECONDS - start)) s"
