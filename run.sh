#!/usr/bin/env bash
# Installs what is missing, builds, sets up the alias when missing, starts avisora.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
build/bin/avisora_instala
exec build/bin/avisora "$@"
