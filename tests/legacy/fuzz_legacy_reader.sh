#!/usr/bin/env bash
# Builds the legacy reader's libFuzzer target with clang and runs it for a bounded time.
#   fuzz_legacy_reader.sh <source dir> <work dir> <Qt include dirs, ;-separated> <QtCore library> [seconds]
# Exit 77 (the test's skip code) when clang++ or its fuzzer runtime is missing.
set -euo pipefail
src=$1 work=$2 includes=$3 qtcore=$4 seconds=${5:-60}

clang=$(command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ não encontrado: fuzzing pulado"
  exit 77
fi

mkdir -p "$work/corpus" "$work/artifacts"
flags=()
IFS=';' read -ra dirs <<<"$includes"
for d in "${dirs[@]}"; do [ -n "$d" ] && flags+=("-I$d"); done

target=$work/fuzz_legacy_reader
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long){return 0;}' \
     | "$clang" -x c++ -fsanitize=fuzzer - -o "$work/probe" 2>/dev/null; then
  echo "clang++ sem o libFuzzer: fuzzing pulado"
  exit 77
fi
"$clang" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "${flags[@]}" -DQT_CORE_LIB \
  "$src/tests/legacy/fuzz_legacy_reader.cpp" "$src/legacy/legacy_reader.cpp" \
  "$src/legacy/legacy_location.cpp" "$src/platform/core/registry.cpp" \
  "$qtcore" -o "$target"

# Seeds: a few well-formed inputs beside what earlier runs left in the corpus.
seeds=$work/seeds
mkdir -p "$seeds"
printf '' >"$seeds/vazio"
printf 'abcdefghijkl\x00\x00\x00\x00\x37\x45\x26\x41mn' >"$seeds/um-registro"
printf 'linha 1\r\nlinha 2\nlinha 3\rfim\x00lixo \x93aspas\x94' >"$seeds/texto"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# libFuzzer reports a crash with 77 by default: the skip code here, so say 1.
exec "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=4096 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" "$seeds"
