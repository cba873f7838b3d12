#!/usr/bin/env bash
# Installs what is missing, builds the programs (only what changed), sets up the alias
# when missing, starts avisora. Tests and benchmarks are left to ./test.sh.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
# Configured once; after that the build step re-runs CMake by itself when a
# CMakeLists.txt or the set of sources changed.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target avisora avisora_converte avisora_instala avisora_sons
build/bin/avisora_instala
exec build/bin/avisora "$@"
