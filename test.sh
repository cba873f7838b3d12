#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (its exit code).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build
set +e
ctest --output-on-failure -j"$(nproc)" "$@"
rc=$?
exit $rc
