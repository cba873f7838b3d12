#!/usr/bin/env bash
# Runs a program built for Windows on this machine under Wine, finding the Qt DLLs,
# plug-ins and MinGW runtime of the Windows toolchain:
#
#   tools/wine_run.sh prog.exe [arguments...]
#   tools/wine_run.sh --qtest tst_x.exe [arguments...]
#
# The Wine prefix is $WINEPREFIX (tools/windows.sh --test makes a throw-away one for
# each run), else ~/.cache/avisora/wine; a prefix that is not set up yet is set up
# first. Windows are offscreen unless QT_QPA_PLATFORM says otherwise. Unix paths in
# the arguments work as they are: Wine maps / to drive Z:, the current folder's drive.
# --qtest: a Qt Test program, whose report is written to a file and then shown (under
# Wine its report to the console is lost). Exit code: the program's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=${AVISORA_WINDOWS_TOOLCHAIN:-$here/../shared/windows}
toolchain=$(cd "$toolchain" && pwd)
wine=/usr/lib/wine/wine64

winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/avisora/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and without a network their installers
# would only wait. No menu entries of the host made from Start-menu shortcuts.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1
      /usr/lib/wine/wineserver -w
    fi
  ) 9>"$WINEPREFIX/.avisora-setup.lock"
fi

qt=$toolchain/x86_64-w64-mingw32/qt6
export WINEPATH="$(winpath "$qt/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The offscreen platform reads its fonts from one folder: the Liberation fonts, as
# on Linux (Arial's metrics).
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-$(winpath /usr/share/fonts/truetype/liberation)}
# Wine keeps QT_* variables from Windows programs and hands on WINEQT_* as QT_*.
while IFS='=' read -r name _; do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
if [ "${1:-}" != "--qtest" ]; then
  exec "$wine" "$@"
fi
shift
report=$(mktemp "${TMPDIR:-/tmp}/qtest-report.XXXXXX")
trap 'rm -f "$report"' EXIT
set +e
"$wine" "$@" -o "$report,txt"
rc=$?
cat "$report"
exit $rc
