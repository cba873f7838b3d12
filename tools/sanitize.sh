#!/usr/bin/env bash
# The test suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   tools/sanitize.sh [ctest arguments...]
#
# Configures build-asan with -DAVISORA_SANITIZE=ON, builds everything and runs every
# ctest test but the fuzz run (label fuzz: the fuzz target is built with ASan on its
# own, and ./test.sh runs it). The end-to-end tests run the sanitized programs in their
# X session; libfaketime is preloaded there ahead of the ASan runtime, which ASan would
# refuse by default (verify_asan_link_order=0). Leak detection is off: Qt keeps
# objects alive until the process ends (fonts, plugins, the SQL driver registry) and
# frees them in no particular order, so LeakSanitizer reports them as leaks of ours at
# exit. UBSan stops at the first report, with its stack. Exit code: ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-asan}
tools/deps.sh --test
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAVISORA_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:verify_asan_link_order=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" -LE fuzz "$@"
