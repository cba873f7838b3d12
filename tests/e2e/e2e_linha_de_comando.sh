#!/usr/bin/env bash
# While avisora runs in the tray, "avisora --novo" stores a reminder for the next minute:
# it prints what it stored, starts no second avisora and opens no window, and the
# resident program opens "Lembrete" for it just after the minute changes.
. "$(dirname "$0")/lib.sh"
start_x
install_alias

FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:45" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
resident=$!
sleep 2
kill -0 "$resident" 2>/dev/null || fail "avisora não ficou residente"

out=$("$AVISORA_BIN/avisora" --novo "15/12/2026 10:30" "Ligar para o dentista") || fail "--novo saiu com $?"
[ "$out" = "Gravado (código 1): 15/12/2026 10:30  Sem repetição  Ligar para o dentista" ] || fail "--novo imprimiu: $out"
log "$out"
[ "$(sql 'select count(*) from lembretes where Exibindo = 0')" = 1 ] || fail "o lembrete não foi gravado"
[ "$("$AVISORA_BIN/avisora" --lista)" = "15/12/2026 10:30  Sem repetição  Ligar para o dentista" ] || fail "--lista não mostra o lembrete"
kill -0 "$resident" 2>/dev/null || fail "o avisora residente terminou"
no_window "Lembrete" || fail "o lembrete abriu antes da hora"
no_window "Avisora 99" || fail "uma janela principal apareceu"

w=$(wait_window "Lembrete" 30) || fail "a janela Lembrete não abriu depois da virada do minuto"
log "janela Lembrete aberta pelo avisora residente"
sleep 0.5
shot_window "$w" "Lembrete-linha-de-comando"
[ "$(sql 'select Exibindo from lembretes')" = 1 ] || fail "Exibindo não está marcado com a janela aberta"
[ "$(pgrep -c -f "^$AVISORA_BIN/avisora( |$)")" = 1 ] || fail "mais de um avisora em execução"
log "ok"
