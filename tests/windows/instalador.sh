#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: a silent install (/S, with the
# install folder put on the PATH), the files and shortcuts it leaves and their
# version resources; on that fresh install, before avisora.exe ever ran, the converter
# and the command line (through cmd, which runs the console companion avisora.com and
# waits for it) each make the user's database; avisora.exe started once (offscreen)
# writes its settings; a reinstall while it runs with a reminder window open ends it
# cleanly (its mark cleared), replaces every file and starts the new one into the
# tray; a reinstall that cannot replace a file fails; and a silent uninstall while
# Avisora runs ends it, removes the programs, the shortcuts and the PATH entry, and
# keeps the database and the settings.
#
#   instalador.sh <Avisora-2.0-instalador.exe> <source folder> <single_instance_helper.exe>
set -euo pipefail
installer=$1
src=$2
helper=$3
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
conv=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$conv" ] && kill "$conv" 2>/dev/null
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

"$wine" "$installer" /S /CAMINHO || fail "o instalador terminou com $?"
"$wineserver" -w
for f in avisora.exe avisora.com avisora_converte.exe avisora_sincroniza.exe desinstalar.exe \
         Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Svg.dll Qt6Network.dll \
         libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll \
         "sons/Musica 1.wav" "sons/Sino.wav" translations/qtbase_pt_BR.qm \
         zoneinfo/America/Sao_Paulo.ics; do
  [ -f "$dir/$f" ] || fail "$f não foi instalado"
done
[ ! -e "$dir/Qt6Test.dll" ] || fail "Qt6Test.dll não deveria ser instalado"
grep -i '^"Path"=' "$WINEPREFIX/system.reg" | grep -qiF 'Program Files\\Avisora' \
  || fail "a pasta de instalação não foi posta no PATH: $(grep -i '^"Path"=' "$WINEPREFIX/system.reg")"
ok "programas, bibliotecas do Qt e do MinGW, sons, traduções e fusos instalados, pasta no PATH"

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

# Explorer's properties: product, publisher and version of each program and the installer.
# (A version resource's strings are UTF-16, each after its name.)
python3 - "$dir/avisora.exe" "$dir/avisora.com" "$dir/avisora_converte.exe" "$installer" <<'PY' || fail "recurso de versão incompleto"
import sys
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    for name, value in (("ProductName", "Avisora 2.0"), ("CompanyName", "Equipe Avisora"), ("FileVersion", "2.0.0")):
        at = data.find(name.encode("utf-16-le"))
        if at < 0 or data.find(value.encode("utf-16-le"), at, at + 200) < 0:
            sys.exit(f"{path}: {name} não é {value!r}")
PY
ok "recursos de versão (produto, editor, versão) nos programas e no instalador"

# Offscreen windows for every start below; the offscreen plug-in is the toolchain's.
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_PLUGIN_PATH="Z:${toolchain//\//\\}\\x86_64-w64-mingw32\\qt6\\plugins"
# Whether an Avisora runs in the prefix: the test's helper tries its guard, the named
# mutex ("refused" while Avisora holds it, else "acquired").
guard() {
  WINEPATH="Z:${toolchain//\//\\}\\x86_64-w64-mingw32\\qt6\\bin;Z:\\usr\\lib\\gcc\\x86_64-w64-mingw32\\12-posix;Z:\\usr\\x86_64-w64-mingw32\\lib" \
    "$wine" "$helper" Avisora99 2>/dev/null | tr -d '\r' | head -1 || true
}
finddb() { find "$c/users" -path '*/AppData/*/avisora/avisora.db' 2>/dev/null | head -1 || true; }
# Ends a process started here, and Wine's processes of the prefix with it.
endall() {
  for p in "$@"; do [ -z "$p" ] || kill "$p" 2>/dev/null || true; done
  for p in "$@"; do [ -z "$p" ] || wait "$p" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w
}

# On the fresh install, before avisora.exe ever ran: the converter from the Start menu
# makes the user's database as avisora.exe would.
[ -z "$(finddb)" ] || fail "já havia um banco de dados antes de qualquer programa"
"$wine" "$dir/avisora_converte.exe" &
conv=$!
db=""
for _ in $(seq 1 60); do
  db=$(finddb)
  [ -n "$db" ] && break
  kill -0 "$conv" 2>/dev/null || fail "o conversor terminou antes de criar o banco"
  sleep 1
done
[ -n "$db" ] || fail "o conversor não criou o banco de dados em AppData"
endall "$conv"
conv=""
[ "$(sqlite3 "$db" 'select count(*) from repeticoes')" = 5 ] || fail "o banco criado pelo conversor não tem as repetições"
ok "conversor numa instalação nova: banco criado em ${db#$c/}"

# The command line in cmd, on a new user's machine again: "avisora" found on the PATH
# is avisora.com, which makes the database and is waited for (the second line of the
# batch file lists what the first added); cmd takes its exit code; text leaves in UTF-8.
rm -f "$db" "$db-wal" "$db-shm" "$db-avisora.lock"
agora=$(date +%d/%m/%Y\ %H:%M)
printf '@echo off\r\navisora --novo "%s" "Lembrete do cmd"\r\navisora --lista\r\n' "$agora" >"$c/teste.bat"
out=$(cd "$c" && "$wine" cmd /c 'C:\teste.bat' 2>&1) || fail "cmd /c teste.bat (avisora --novo, --lista) terminou com $?: $out"
grep -qF "$agora  Nenhuma" <<<"$out" || grep -qF "Lembrete do cmd" <<<"$out" \
  || fail "avisora --lista no cmd não mostrou o lembrete recém-incluído: $out"
[ -f "$db" ] || fail "avisora --novo não criou o banco de dados"
"$wine" "$dir/avisora.com" --novo "31/12/2030 09:00" "Reunião às três" >/dev/null || fail "avisora.com --novo terminou com $?"
out=$(cd "$c" && "$wine" cmd /c avisora --lista 2>&1) || fail "cmd /c avisora --lista terminou com $?: $out"
grep -qF "Reunião às três" <<<"$out" || fail "avisora --lista no cmd não escreveu o texto em UTF-8: $out"
rc=0
out=$(cd "$c" && "$wine" cmd /c avisora --lista --de 99/99/9999 2>&1) || rc=$?
[ "$rc" = 1 ] || fail "cmd /c avisora --lista com data errada terminou com $rc, não 1: $out"
grep -q "avisora:" <<<"$out" || fail "o erro do avisora --lista não apareceu no cmd: $out"
ok "cmd /c avisora --novo e --lista numa instalação nova: banco criado, esperado, UTF-8, código de saída $rc"
# The sync program of the install folder starts with its own libraries (Qt Network):
# not set up yet, it says so and ends with code 1.
rc=0
out=$(cd "$c" && "$wine" cmd /c avisora --sincroniza 2>&1) || rc=$?
[ "$rc" = 1 ] || fail "cmd /c avisora --sincroniza sem configuração terminou com $rc, não 1: $out"
grep -qF "a sincronização não está configurada" <<<"$out" \
  || fail "avisora --sincroniza sem configuração não disse por quê: $out"
ok "cmd /c avisora --sincroniza numa instalação nova: o programa da sincronização instalado responde"

# The first start of the window program writes its settings; the reminder due this
# minute opens its window (and marks it).
"$wine" "$dir/avisora.exe" &
pid=$!
for _ in $(seq 1 90); do
  [ "$(sqlite3 "$db" 'select count(*) from lembretes where Exibindo')" = 1 ] && break
  kill -0 "$pid" 2>/dev/null || fail "avisora.exe terminou na primeira execução"
  sleep 1
done
[ "$(sqlite3 "$db" 'select count(*) from lembretes where Exibindo')" = 1 ] || fail "o lembrete devido não foi exibido: $(sqlite3 "$db" 'select * from lembretes')"
sleep 2 # the settings of the first run are written as the windows are made
grep -qi '^\[Software\\\\Avisora 2.0\\\\Cores\]' "$WINEPREFIX/user.reg" \
  || fail "as configurações não foram gravadas em HKEY_CURRENT_USER"
ok "primeira execução: configurações no registro do usuário, o lembrete devido aberto"

# A reinstall while Avisora runs. A byte added to the end of two installed files (a
# harmless overlay) shows whether the reinstall put its own copies back.
for f in avisora_converte.exe Qt6Svg.dll; do
  cp "$dir/$f" "$WINEPREFIX/$f.original"
  printf 'x' >>"$dir/$f"
done
# A converter left open holds its program: the reinstall cannot replace it and fails.
"$wine" "$dir/avisora_converte.exe" &
conv=$!
sleep 5
rc=0
"$wine" "$installer" /S || rc=$?
[ "$rc" != 0 ] || fail "a reinstalação que não pôde substituir avisora_converte.exe terminou com 0"
kill -0 "$pid" 2>/dev/null && fail "o Avisora em execução não foi encerrado pelo instalador"
avisora_rc=0
wait "$pid" || avisora_rc=$?
pid=""
[ "$avisora_rc" = 0 ] || fail "o Avisora encerrado pelo instalador terminou com $avisora_rc"
endall "$conv"
conv=""
ok "reinstalação com um arquivo em uso: falha (código $rc), o Avisora encerrado limpo"

# Again with Avisora running and nothing else holding a file: it is asked to end, ends
# as at a log-off (its reminder window closed, the mark cleared), every file is
# replaced, and the new avisora.exe starts into the tray.
sqlite3 "$db" "update lembretes set Exibindo = 0"
"$wine" "$dir/avisora.exe" &
pid=$!
for _ in $(seq 1 90); do
  [ "$(sqlite3 "$db" 'select count(*) from lembretes where Exibindo')" = 1 ] && break
  sleep 1
done
[ "$(sqlite3 "$db" 'select count(*) from lembretes where Exibindo')" = 1 ] || fail "o lembrete devido não foi exibido de novo"
"$wine" "$installer" /S || fail "a reinstalação com o Avisora em execução terminou com $?"
kill -0 "$pid" 2>/dev/null && fail "o Avisora em execução não foi encerrado pela reinstalação"
wait "$pid" || fail "o Avisora encerrado pela reinstalação terminou com $?"
pid=""
[ "$(sqlite3 "$db" 'select count(*) from lembretes where Exibindo')" = 0 ] \
  || fail "o Avisora encerrado pela reinstalação deixou a marca do lembrete aberto"
for f in avisora_converte.exe Qt6Svg.dll; do
  cmp -s "$dir/$f" "$WINEPREFIX/$f.original" || fail "a reinstalação não substituiu $f"
done
held=""
for _ in $(seq 1 30); do
  held=$(guard)
  [ "$held" = refused ] && break
  sleep 1
done
[ "$held" = refused ] || fail "o novo Avisora não foi iniciado na bandeja depois da reinstalação"
ok "reinstalação com o Avisora em execução: encerrado limpo, marca desfeita, arquivos substituídos, reiniciado na bandeja"

# The uninstall while the Avisora the reinstall started runs: it is ended first.
"$wine" "$dir/desinstalar.exe" /S || fail "o desinstalador terminou com $?"
"$wineserver" -w
for _ in $(seq 1 30); do [ -e "$dir/avisora.exe" ] || break; sleep 1; done
[ "$(guard)" = acquired ] || fail "o Avisora em execução não foi encerrado pelo desinstalador"
[ ! -e "$dir/avisora.exe" ] || fail "avisora.exe ficou depois da desinstalação"
[ ! -e "$dir" ] || fail "a pasta de instalação ficou: $(ls -R "$dir" | head)"
! grep -i '^"Path"=' "$WINEPREFIX/system.reg" | grep -qiF 'Program Files\\Avisora' || fail "a pasta de instalação ficou no PATH"
for link in "Avisora/Avisora.lnk" "Avisora/Conversor do Avisora 1.x.lnk"; do
  [ ! -e "$menu/$link" ] || fail "atalho $link ficou depois da desinstalação"
done
[ ! -e "$startup" ] || fail "o atalho de inicialização ficou depois da desinstalação"
[ -f "$db" ] || fail "a desinstalação apagou o banco de dados do usuário"
grep -qi '^\[Software\\\\Avisora 2.0\\\\Cores\]' "$WINEPREFIX/user.reg" \
  || fail "a desinstalação apagou as configurações do usuário"
ok "desinstalado com o Avisora em execução: programas, atalhos e PATH removidos, lembretes e configurações mantidos"
