#!/usr/bin/env bash
# The Windows build, made on this machine against the shared Windows toolchain:
#
#   tools/windows.sh                     configure and build everything into build-windows/
#   tools/windows.sh --test [ctest ...]  the same, then every test under Wine
#
# The build includes the installer, build-windows/Avisora-2.0-instalador.exe. The tests
# run in a throw-away Wine prefix made for this run and removed after it. The toolchain
# is AVISORA_WINDOWS_TOOLCHAIN, else ../shared/windows beside the project, else the
# machine's /work/shared/windows (where a clone elsewhere finds it). Exit code: the
# build's, then ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${AVISORA_WINDOWS_TOOLCHAIN:-}" ]; then
  for t in "$root/../shared/windows" /work/shared/windows; do
    [ -f "$t/x86_64-w64-mingw32/qt6/lib/cmake/Qt6/qt.toolchain.cmake" ] && { AVISORA_WINDOWS_TOOLCHAIN=$(cd "$t" && pwd); break; }
  done
fi
[ -n "${AVISORA_WINDOWS_TOOLCHAIN:-}" ] || { echo "windows.sh: the Windows toolchain is not here; set AVISORA_WINDOWS_TOOLCHAIN to its folder" >&2; exit 1; }
# The configuration, the generators run through Wine and the tests all read it.
export AVISORA_WINDOWS_TOOLCHAIN
BUILD=${BUILD:-build-windows}
tools/deps.sh --windows
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-mingw.cmake" >/dev/null
# The build-time generators run under Wine, in a prefix kept with the build.
export WINEPREFIX=$root/$BUILD/wine-build
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}"
[ "${1:-}" = "--test" ] || exit 0
shift

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/avisora-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# Tests left out under Wine, each for an assumption of its own about the system that
# Windows does not share (they run on Linux as ever):
#   tst_icalendar        Wine's zone for America/Sao_Paulo lacks the summer times of
#                        past years, so 1999 and 2018 local times come out an hour off
#   tst_commandline      removes the alias file while the test's own connection holds
#                        it open, which Windows refuses
#   tst_conversor, tst_legacy_reader   names that differ only in case are one file on
#                        Windows; their case rows assume a file system that tells them apart
#   tst_alias_defeituoso copies over the open alias file, which Windows refuses
#   tst_caldav, tst_sync_engine, tst_sincroniza   start radicale, xandikos, curl,
#                        openssl and gnome-keyring themselves, Linux programs that a
#                        Windows program under Wine cannot run; sincroniza_wine runs
#                        the Windows sync commands against a radicale started outside
#                        Wine instead, and tst_cofre_win32 the Credential Manager
#   tst_resident_sync    the resident program's sync module, built for Linux only so far
skip='^(tst_icalendar|tst_commandline|tst_conversor|tst_legacy_reader|tst_alias_defeituoso|tst_caldav|tst_sync_engine|tst_sincroniza|tst_resident_sync)$'
cd "$BUILD"
set +e
ctest --output-on-failure -j"${JOBS:-$(nproc)}" -E "$skip" "$@"
