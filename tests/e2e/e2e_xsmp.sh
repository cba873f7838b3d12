#!/usr/bin/env bash
# A log-off through an X session manager (xsm, XSMP): the program registered with it,
# a reminder window open, the session shut down "With Checkpoint" from xsm's own
# window. avisora ends with exit code 0 (no SIGPIPE from the closed ICE connection),
# leaves no reminder marked and no socket, and the saved session holds no command to
# restart it (the autostart entry starts it, in the tray).
. "$(dirname "$0")/lib.sh"
for tool in xsm iceauth; do command -v "$tool" >/dev/null || { log "$tool ausente; pulado"; exit 77; }; done
start_x
install_alias
socket="$XDG_RUNTIME_DIR/Avisora99.socket"
# The session xsm starts: one client that hands the session manager's address over.
gerente="$E2E_TMP/session-manager"
printf '%s\n' "sh -c 'echo \"\$SESSION_MANAGER\" > $gerente; exec sleep 600'" > "$HOME/.xsmstartup"
xsm >/dev/null 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 100); do [ -s "$gerente" ] && break; sleep 0.1; done
[ -s "$gerente" ] || fail "o xsm não iniciou a sessão"
xw=$(wait_window "xsm: Default" 10) || fail "a janela do xsm não apareceu"
# Out of the way of the reminder window, which opens on top in the middle.
xdotool windowmove --sync "$xw" 20 40

sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'aberto no log-off', 1);"
SESSION_MANAGER=$(cat "$gerente") start_avisora_at "2026-12-15 10:29:56" minimize
wait_window "Lembrete" 20 >/dev/null || fail "o lembrete não abriu"
[ "$(sql 'select Exibindo from lembretes')" = 1 ] || fail "a marca não foi posta"

# "Shutdown" > "With Checkpoint", a session name, then the dialog's "Shutdown".
win_xy "$xw"
xdotool mousemove $((X + 142)) $((Y + 49)) mousedown 1
sleep 0.5
xdotool mousemove $((X + 162)) $((Y + 77))
sleep 0.3
xdotool mouseup 1
dw=$(wait_window "Shutdown" 10) || fail "o diálogo de Shutdown do xsm não abriu"
xdotool windowmove --sync "$dw" 20 300
shot_window "$dw" "xsm-shutdown"
win_xy "$dw"
xdotool mousemove $((X + 166)) $((Y + 18)) click 1
xdotool type logoff
xdotool mousemove $((X + 48)) $((Y + 137)) mousedown 1
sleep 0.2
xdotool mouseup 1
wait_exit "$AVISORA_PID" 20 || fail "o avisora não terminou com o log-off"
[ "$EXIT_CODE" = 0 ] || fail "o log-off terminou o avisora com o código $EXIT_CODE"
[ "$(sql 'select Exibindo from lembretes')" = 0 ] || fail "ficou a marca do lembrete aberto"
[ ! -e "$socket" ] || fail "o soquete ficou para trás"
for _ in $(seq 50); do [ -s "$HOME/.XSM-logoff" ] && break; sleep 0.1; done
[ -s "$HOME/.XSM-logoff" ] || fail "o xsm não gravou a sessão"
! grep -q avisora "$HOME/.XSM-logoff" || fail "a sessão gravada reinicia o avisora: $(cat "$HOME/.XSM-logoff")"
log "ok"
