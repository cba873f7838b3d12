#!/usr/bin/env bash
# The captions test (tst_legendas) with the Windows platform under Wine, in an X
# server and a Wine prefix of its own: the windows are laid out by Windows' own font
# machinery (GDI) with the raster fonts Wine ships (Debian's fonts-wine: the same
# "MS Sans Serif" a Windows PC has), not by the offscreen platform's font folder.
# AVISORA_LEGENDAS_FOTOS=<folder> keeps a picture of each window there.
#
#   legendas_gdi.sh <tst_legendas.exe> <source folder>
set -euo pipefail
exe=$1
src=$2
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/avisora-legendas.XXXXXX")
export WINEPREFIX
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n" QT_QPA_PLATFORM=windows
unset QT_QPA_FONTDIR
[ -z "${AVISORA_LEGENDAS_FOTOS:-}" ] || export AVISORA_LEGENDAS_FOTOS="Z:${AVISORA_LEGENDAS_FOTOS//\//\\}"
"$src/tools/wine_run.sh" --qtest "$exe"
