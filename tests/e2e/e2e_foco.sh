#!/usr/bin/env bash
# A reminder that falls due while the user works in another window appears on top
# without taking the keyboard; a click on it activates it as usual.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'sem roubar o teclado', 1);"

FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:54" "$AVISORA_BIN/avisora" &
E2E_PIDS+=($!)
main=$(wait_window "Avisora 99" 15) || fail "a janela principal não abriu"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
[ "$(xdotool getactivewindow)" = "$main" ] || fail "a janela principal não ficou ativa"
w=$(wait_window "Lembrete" 20) || fail "a janela Lembrete não abriu"
sleep 1
shot_screen "foco-lembrete-por-cima"
active=$(xdotool getactivewindow)
[ "$active" = "$main" ] || fail "a janela Lembrete tomou o teclado (ativa: $(xdotool getwindowname "$active"))"
win_xy "$w"
xdotool mousemove $((X + 100)) $((Y + 20)) click 1
for _ in $(seq 30); do [ "$(xdotool getactivewindow)" = "$w" ] && break; sleep 0.1; done
[ "$(xdotool getactivewindow)" = "$w" ] || fail "um clique não ativou a janela Lembrete"
log "ok"
