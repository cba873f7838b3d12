#!/usr/bin/env bash
# Builds the benchmark programs and runs them all; one line per figure:
#   name  value  unit  note (the goal, or what was counted)
#
#   bench/run_all.sh            every figure but the idle minute (about 10 minutes)
#   bench/run_all.sh --ocioso   also the resident program's idle minute (two more)
#
# BUILD (default build) is the build folder; AVISORA_BENCH_DIR the folder for the
# fixture databases (default the temporary folder; it should be a real disk, since
# every post waits for a synced commit). The figures are medians where a program
# says so; none is a pass or a fail.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" >/dev/null
targets=(bench_due_check bench_paging bench_converter bench_bandeja_minima avisora avisora_instala)
grep -q 'bench_engine' bench/CMakeLists.txt && targets+=(bench_engine)
cmake --build "$BUILD" -j2 --target "${targets[@]}" >/dev/null
export QT_QPA_PLATFORM=offscreen TZ=${TZ:-America/Sao_Paulo} LANG=C.UTF-8 LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/avisora-bench-run.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
bin="$BUILD/bin"
echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(uname -m), $(nproc) núcleos, $(git rev-parse --short HEAD 2>/dev/null)"
"$bin/bench_due_check"
"$bin/bench_due_check" --janelas
"$bin/bench_paging"
"$bin/bench_converter"
AVISORA_BIN="$bin" bench/bench_resident.sh "$@"
echo "# avisora started as the autostart entry starts it, into the tray"
AVISORA_BIN="$bin" AVISORA_BENCH_ARGS=minimize bench/bench_resident.sh | sed 's/^residente\./residente.minimize./'
echo "# the same for the smallest Qt program with a tray icon: the floor under avisora's figures"
AVISORA_BIN="$bin" AVISORA_BENCH_PROGRAMA=bench_bandeja_minima bench/bench_resident.sh
if [ -x "$bin/bench_engine" ]; then
  echo "# bench_engine: the engine's own figures (due query against the C API, cursor steps), in µs"
  "$bin/bench_engine" | sed 's/^/# /'
fi
