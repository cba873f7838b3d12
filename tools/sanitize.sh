#!/usr/bin/env bash
# The test suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   tools/sanitize.sh [ctest arguments...]
#
# Configures build-asan with -DAVISORA_SANITIZE=ON, builds everything and runs ctest
# without the end-to-end and fuzz tests (labels e2e and fuzz: the first need a real X
# session, the second builds with ASan on its own). Leak detection is off: Qt keeps
# objects alive until the process ends (fonts, plugins, the SQL driver registry) and
# frees them in no particular order, so LeakSanitizer reports them as leaks of ours at
# exit. UBSan stops at the first report, with its stack. Exit code: ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-asan}
tools/deps.sh --test
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAVISORA_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" -LE 'e2e|fuzz' "$@"
