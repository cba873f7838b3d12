#!/usr/bin/env bash
# A reminder added through "Novo Lembrete" with typed text lands in the database.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
"$AVISORA_BIN/avisora" &
E2E_PIDS+=($!)
w=$(wait_window "Avisora 99" 15) || fail "a janela principal não abriu"
win_xy "$w"
# "Incluir Lembrete" sits at 36,61 (144 x 25) in the client area.
xdotool mousemove $((X + 36 + 72)) $((Y + 61 + 12)) click 1
n=$(wait_window "Novo Lembrete" 10) || fail "Novo Lembrete não abriu"
sleep 0.5
xdotool type --window "$n" --delay 20 "Levar o carro na revisao"
sleep 0.3
shot_window "$n" "Novo-Lembrete"
key "$n" alt+o
for _ in $(seq 50); do [ "$(sql 'select count(*) from lembretes')" = 1 ] && break; sleep 0.1; done
[ "$(sql 'select count(*) from lembretes')" = 1 ] || fail "nenhum lembrete gravado"
text=$(sql "select replace(Lembrete, char(13)||char(10), '|') from lembretes")
[ "$text" = "Levar o carro na revisao" ] || fail "texto gravado inesperado: '$text'"
[ "$(sql 'select Repeticao, Exibindo from lembretes')" = "1|0" ] || fail "repetição ou marca erradas"
for _ in $(seq 30); do no_window "Novo Lembrete" && break; sleep 0.1; done
no_window "Novo Lembrete" || fail "Novo Lembrete continuou aberta"
log "ok"
