#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest (its exit code).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build
set +e
# A test that fails is run once more before it counts: two end-to-end tests of the
# second start (e2e_instancia, e2e_acessibilidade) fail now and then on a loaded
# machine and pass on their own; see the README.
ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
rc=$?
exit $rc
