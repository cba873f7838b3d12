#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: a silent install (/S), the files
# and shortcuts it leaves, avisora.exe started once (offscreen) until the user's
# database appears, and a silent uninstall that removes the programs and shortcuts
# and keeps the database and the settings.
#
#   instalador.sh <Avisora-2.0-instalador.exe> <source folder>
set -euo pipefail
installer=$1
src=$2
toolchain=${AVISORA_WINDOWS_TOOLCHAIN:-$src/../shared/windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/avisora-instalador.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
# No Mono or Gecko; and no menu entries of the host made from the Start-menu shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# What the installed program needs comes from the install folder alone.
unset WINEPATH WINEQT_PLUGIN_PATH
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
fail() { echo "FALHA: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

c=$WINEPREFIX/drive_c
dir="$c/Program Files/Avisora"
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"

"$wine" "$installer" /S || fail "o instalador terminou com $?"
"$wineserver" -w
for f in avisora.exe avisora_converte.exe desinstalar.exe \
         Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Svg.dll \
         libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll \
         "sons/Musica 1.wav" "sons/Sino.wav" translations/qtbase_pt_BR.qm \
         zoneinfo/America/Sao_Paulo.ics; do
  [ -f "$dir/$f" ] || fail "$f não foi instalado"
done
[ ! -e "$dir/Qt6Test.dll" ] || fail "Qt6Test.dll não deveria ser instalado"
ok "programas, bibliotecas do Qt e do MinGW, sons, traduções e fusos instalados"

for link in "Avisora/Avisora.lnk" "Avisora/Conversor do Avisora 1.x.lnk"; do
  [ -f "$menu/$link" ] || fail "atalho $link ausente"
done
# Windows names the folder "StartUp"; any case will do.
startup=$(find "$menu" -maxdepth 2 -ipath "$menu/startup/avisora.lnk" | head -1)
[ -n "$startup" ] || fail "atalho de inicialização ausente"
# The Startup shortcut: show command 7 (minimised, not active) and "minimize".
python3 - "$startup" <<'PY' || fail "o atalho de inicialização não inicia minimizado com \"minimize\""
import struct, sys
data = open(sys.argv[1], "rb").read()
show = struct.unpack_from("<I", data, 60)[0]
sys.exit(0 if show == 7 and "minimize".encode("utf-16-le") in data else 1)
PY
ok "atalhos do menu Iniciar e da inicialização (minimizado, \"minimize\")"

# The first start makes the user's database.
WINEQT_QPA_PLATFORM=offscreen \
WINEQT_PLUGIN_PATH="Z:${toolchain//\//\\}\\x86_64-w64-mingw32\\qt6\\plugins" \
  "$wine" "$dir/avisora.exe" &
pid=$!
db=""
for _ in $(seq 1 120); do
  db=$(find "$c/users" -path '*/AppData/*/avisora/avisora.db' 2>/dev/null | head -1)
  [ -n "$db" ] && break
  kill -0 "$pid" 2>/dev/null || fail "avisora.exe terminou antes de criar o banco"
  sleep 1
done
[ -n "$db" ] || fail "avisora.exe não criou o banco de dados em AppData"
sleep 3 # the settings of the first run are written as the windows are made
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
[ "$(sqlite3 "$db" 'select count(*) from repeticoes')" = 5 ] || fail "o banco criado não tem as repetições"
grep -qi '^\[Software\\\\Avisora 2.0\\\\Cores\]' "$WINEPREFIX/user.reg" \
  || fail "as configurações não foram gravadas em HKEY_CURRENT_USER"
ok "primeira execução: banco criado em ${db#$c/}, configurações no registro do usuário"

"$wine" "$dir/desinstalar.exe" /S || fail "o desinstalador terminou com $?"
"$wineserver" -w
for _ in $(seq 1 30); do [ -e "$dir/avisora.exe" ] || break; sleep 1; done
[ ! -e "$dir/avisora.exe" ] || fail "avisora.exe ficou depois da desinstalação"
[ ! -e "$dir" ] || fail "a pasta de instalação ficou: $(ls -R "$dir" | head)"
for link in "Avisora/Avisora.lnk" "Avisora/Conversor do Avisora 1.x.lnk"; do
  [ ! -e "$menu/$link" ] || fail "atalho $link ficou depois da desinstalação"
done
[ ! -e "$startup" ] || fail "o atalho de inicialização ficou depois da desinstalação"
[ -f "$db" ] || fail "a desinstalação apagou o banco de dados do usuário"
grep -qi '^\[Software\\\\Avisora 2.0\\\\Cores\]' "$WINEPREFIX/user.reg" \
  || fail "a desinstalação apagou as configurações do usuário"
ok "desinstalado: programas e atalhos removidos, lembretes e configurações mantidos"
