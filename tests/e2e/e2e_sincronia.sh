#!/usr/bin/env bash
# Two resident programs (two databases, two runtime folders and registry files, as on
# two PCs) synced through a real radicale on 127.0.0.1, the password in a keyring of
# the test's own (gnome-keyring's Secret Service on a session bus of its own):
# - a reminder due on both opens on both; "&Excluir" at A closes B's window within
#   one sync period ("Intervalo" 10 s), and B wrote nothing of its own;
# - "Adiar" at A closes B's window and moves B's reminder;
# - an edit by a third client (curl, the "phone") reaches the window open on B: its
#   "&OK" then stores the new text and time it shows;
# - the server stopped: no box, a change at A kept and sent once the server is back;
# - a wrong password: one box, however many syncs fail.
source "$(dirname "$0")/lib.sh"
# What both programs said, and what B holds, with any failure.
diagnose() {
  for p in A B; do
    log "avisora $p:"; cat "$E2E_TMP/avisora-$p.log" 2>/dev/null
    log "lembretes de $p:"; sqlite3 "$E2E_TMP/$p.db" "SELECT Codigo, Data, Hora, Lembrete, Exibindo FROM lembretes" 2>/dev/null
    log "pendentes de $p:"; sqlite3 "$E2E_TMP/$p.db" "SELECT * FROM sincronia_pendentes" 2>/dev/null
  done
}
for t in radicale curl gnome-keyring-daemon dbus-daemon; do
  command -v "$t" >/dev/null || { log "$t ausente; pulado"; exit 77; }
done
export TZ=America/Sao_Paulo

start_x
start_session_bus
printf 'chave-do-teste' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 1

# The server.
SRV="$E2E_TMP/radicale"
mkdir -p "$SRV/colecoes"
PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf 'ana:senha-da-ana\n' >"$SRV/usuarios"
cat >"$SRV/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:$PORT
[auth]
type = htpasswd
htpasswd_filename = $SRV/usuarios
htpasswd_encryption = plain
[rights]
type = owner_only
[storage]
filesystem_folder = $SRV/colecoes
[web]
type = none
[logging]
level = warning
CONF
RADICALE_PID=""
start_radicale() {
  /usr/bin/python3 -m radicale --config "$SRV/radicale.conf" >/dev/null 2>&1 &
  RADICALE_PID=$!
  E2E_PIDS+=($RADICALE_PID)
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$PORT/" && return 0
    sleep 0.1
  done
  fail "o radicale não iniciou"
}
start_radicale
URL="http://127.0.0.1:$PORT/"

# Two PCs: each its database, registry and runtime folder.
pc() { # pc A|B COMMAND...: runs COMMAND with that PC's files
  local p=$1; shift
  AVISORA_DB="$E2E_TMP/$p.db" AVISORA_REGISTRY="$E2E_TMP/$p.json" XDG_RUNTIME_DIR="$E2E_TMP/run-$p" "$@"
}
sqlpc() { local p=$1; shift; sqlite3 -cmd ".timeout 5000" "$E2E_TMP/$p.db" "$@"; }
for p in A B; do
  mkdir -p "$E2E_TMP/run-$p" && chmod 700 "$E2E_TMP/run-$p"
  pc $p "$AVISORA_BIN/avisora_instala" >/dev/null || fail "avisora_instala falhou ($p)"
done
# Three reminders of the fake morning, made at A.
DIA=2027-03-10
sqlpc A "INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES
  ('$DIA', '10:30:00.000', 'Excluir em A', 1, 0),
  ('$DIA', '10:31:00.000', 'Adiar em A', 1, 0),
  ('$DIA', '10:32:00.000', 'Texto antigo', 1, 0);"
printf 'senha-da-ana\n' | pc A "$AVISORA_BIN/avisora" --sincroniza --servidor "$URL" --usuario ana --senha-stdin \
  || fail "a primeira sincronização de A falhou"
printf 'senha-da-ana\n' | pc B "$AVISORA_BIN/avisora" --sincroniza --servidor "$URL" --usuario ana --senha-stdin \
  || fail "a primeira sincronização de B falhou"
[ "$(sqlpc B "SELECT count(*) FROM lembretes")" = 3 ] || fail "B não recebeu os três lembretes"
# A sync every 10 s.
for p in A B; do
  /usr/bin/python3 - "$E2E_TMP/$p.json" <<'PY'
import json, sys
path = sys.argv[1]
reg = json.load(open(path))
for k in reg:
    if k.lower().endswith("\\sincronizacao"):
        reg[k]["Intervalo"] = 10
json.dump(reg, open(path, "w"))
PY
done

lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || { log "libfaketime ausente; pulado"; exit 77; }
start_pc() { # start_pc A|B: sets PID_A or PID_B
  AVISORA_DB="$E2E_TMP/$1.db" AVISORA_REGISTRY="$E2E_TMP/$1.json" XDG_RUNTIME_DIR="$E2E_TMP/run-$1" \
    FAKETIME="@$DIA 10:29:55" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
    "$AVISORA_BIN/avisora" minimize >"$E2E_TMP/avisora-$1.log" 2>&1 &
  E2E_PIDS+=($!)
  eval "PID_$1=$!"
}
start_pc A
start_pc B

# windows_of PID NAME: the visible windows of that title that program made.
windows_of() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null); do
    [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '{print $3}')" = "$1" ] && echo "$w"
  done
}
# win_of PID [SECONDS]: a visible "Lembrete" window of that program.
win_of() {
  local pid=$1 secs=${2:-15} w
  for _ in $(seq $((secs * 5))); do
    w=$(windows_of "$pid" Lembrete | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# press WINDOW KEYS: the keys to that window through the real keyboard. A key that
# closes its window leaves xdotool's release to a window that is gone (BadWindow):
# the keys are released again, or the X server would repeat them into the next
# window that takes the focus.
press() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  xdotool key --clearmodifiers "$2" 2>/dev/null
  xdotool keyup Alt_L 1 e s o Return 2>/dev/null
}
gone() { # gone WINDOW SECONDS
  for _ in $(seq $(($2 * 10))); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  return 1
}
boxes_of() { windows_of "$1" "Avisora 99" | wc -l; }

# 1. Due on both; "&Excluir" at A closes B's window.
wa=$(win_of "$PID_A" 30) || fail "o lembrete das 10:30 não abriu em A"
wb=$(win_of "$PID_B" 30) || fail "o lembrete das 10:30 não abriu em B"
shot_window "$wb" sincronia-b-aberto
log "janelas: A $wa, B $wb"
press "$wa" alt+e
q=""
for _ in $(seq 50); do q=$(windows_of "$PID_A" "Avisora 2.0" | head -1); [ -n "$q" ] && break; sleep 0.2; done
[ -n "$q" ] || fail "a pergunta de exclusão não apareceu em A"
press "$q" alt+s
gone "$wa" 10 || fail "a janela de A não fechou depois de Excluir"
gone "$wb" 25 || fail "a janela de B não fechou depois do Excluir em A"
[ "$(sqlpc B "SELECT count(*) FROM lembretes WHERE Lembrete = 'Excluir em A'")" = 0 ] || { diagnose; fail "B manteve o lembrete excluído em A"; }
[ "$(sqlpc B "SELECT count(*) FROM sincronia_pendentes")" = 0 ] || fail "B anotou uma alteração sua"
log "Excluir em A fechou a janela de B"

# 2. "Adiar" (5 minutos) at A: B's window closes, B's reminder moves.
wa=$(win_of "$PID_A" 60) || fail "o lembrete das 10:31 não abriu em A"
wb=$(win_of "$PID_B" 30) || fail "o lembrete das 10:31 não abriu em B"
press "$wa" alt+1
gone "$wa" 10 || fail "a janela de A não fechou depois de Adiar"
gone "$wb" 25 || fail "a janela de B não fechou depois do Adiar em A"
hb=$(sqlpc B "SELECT Hora FROM lembretes WHERE Lembrete = 'Adiar em A'")
ha=$(sqlpc A "SELECT Hora FROM lembretes WHERE Lembrete = 'Adiar em A'")
[ "$hb" = "$ha" ] && [ "$hb" != "10:31:00.000" ] || fail "B não recebeu o Adiar de A (A: $ha, B: $hb)"
log "Adiar em A moveu o lembrete de B para $hb"

# 3. The phone edits the 10:32 reminder while its window is open on B.
wb=$(win_of "$PID_B" 60) || fail "o lembrete das 10:32 não abriu em B"
uid=$(sqlpc B "SELECT Uid FROM lembretes WHERE Lembrete = 'Texto antigo'")
href=$(sqlpc B "SELECT Href FROM sincronia_recursos WHERE Uid = '$uid'")
curl -s -u ana:senha-da-ana -o "$E2E_TMP/evento.ics" "$href" || fail "o telefone não leu o evento"
sed -i -e 's/Texto antigo/Texto do telefone/g' -e 's/T103200/T114500/' \
  -e 's/^LAST-MODIFIED:.*/LAST-MODIFIED:20300101T000000Z/' "$E2E_TMP/evento.ics"
code=$(curl -s -u ana:senha-da-ana -o /dev/null -w '%{http_code}' -X PUT -H 'Content-Type: text/calendar' \
  --data-binary @"$E2E_TMP/evento.ics" "$href")
case $code in 2*) ;; *) fail "o telefone não gravou o evento ($code)";; esac
for _ in $(seq 250); do
  [ "$(sqlpc B "SELECT Lembrete FROM lembretes WHERE Uid = '$uid'")" = "Texto do telefone" ] && break
  sleep 0.1
done
[ "$(sqlpc B "SELECT Lembrete || ' ' || Hora FROM lembretes WHERE Uid = '$uid'")" = "Texto do telefone 11:45:00.000" ] \
  || fail "a edição do telefone não chegou a B"
sleep 1
xwininfo -id "$wb" 2>/dev/null | grep -q IsViewable || fail "a janela de B fechou com a edição do telefone"
shot_window "$wb" sincronia-b-editado-no-telefone
# "&OK" stores what the window shows: the phone's version, so nothing changes.
press "$wb" alt+o
gone "$wb" 10 || fail "a janela de B não fechou com OK"
[ "$(sqlpc B "SELECT Lembrete || ' ' || Hora FROM lembretes WHERE Uid = '$uid'")" = "Texto do telefone 11:45:00.000" ] \
  || { diagnose; curl -s -u ana:senha-da-ana "$href" | sed -n "/BEGIN:VEVENT/,/END:VEVENT/p"; sed -n "/BEGIN:VEVENT/,/END:VEVENT/p" "$E2E_TMP/evento.ics"; ls "$E2E_TMP"/avisora-conflitos 2>/dev/null; fail "a janela de B não mostrava a edição do telefone: $(sqlpc B "SELECT Lembrete, Hora FROM lembretes WHERE Uid = '$uid'")"; }
[ "$(sqlpc B "SELECT count(*) FROM sincronia_pendentes")" = 0 ] || fail "o OK de B gravou uma alteração"
log "a edição do telefone chegou à janela aberta em B"

# 4. The server stopped: a change at A waits, no box; sent once the server is back.
kill "$RADICALE_PID"; wait "$RADICALE_PID" 2>/dev/null
pc A "$AVISORA_BIN/avisora" --novo "20/03/2027 09:00" "Feito sem servidor" >/dev/null || fail "--novo falhou"
sleep 21
[ "$(boxes_of "$PID_A")" = 0 ] && [ "$(boxes_of "$PID_B")" = 0 ] || fail "uma caixa apareceu com o servidor parado"
[ "$(sqlpc A "SELECT count(*) FROM lembretes WHERE Lembrete = 'Feito sem servidor'")" = 1 ] || fail "A perdeu o lembrete"
start_radicale
for _ in $(seq 400); do
  [ "$(sqlpc B "SELECT count(*) FROM lembretes WHERE Lembrete = 'Feito sem servidor'")" = 1 ] && break
  sleep 0.1
done
[ "$(sqlpc B "SELECT count(*) FROM lembretes WHERE Lembrete = 'Feito sem servidor'")" = 1 ] \
  || fail "a alteração feita sem servidor não chegou a B depois da volta do servidor"
log "sem servidor: nenhuma caixa; a alteração foi enviada na volta"

# 5. A wrong password: one box, however many syncs fail.
kill "$PID_A" "$PID_B"; wait "$PID_A" "$PID_B" 2>/dev/null
printf 'senha-errada\n' | pc B "$AVISORA_BIN/avisora" --sincroniza --senha-stdin >/dev/null 2>&1
start_pc B
box=""
for _ in $(seq 300); do
  box=$(windows_of "$PID_B" "Avisora 99" | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "a senha recusada não mostrou caixa"
shot_window "$box" sincronia-senha-recusada
sleep 21 # two more syncs fail
[ "$(boxes_of "$PID_B")" = 1 ] || fail "a senha recusada mostrou $(boxes_of "$PID_B") caixas"
press "$box" Return
sleep 21
[ "$(boxes_of "$PID_B")" = 0 ] || fail "a senha recusada mostrou a caixa de novo"
log "senha recusada: uma caixa"
exit 0
