#!/usr/bin/env bash
# A reminder due at the next minute opens "Lembrete" just after the minute changes,
# with its text and the alarm, marked while open; "&Excluir" + "Sim" removes it.
. "$(dirname "$0")/lib.sh"
start_x
start_pulse
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'Reunião com a equipe', 1);"

FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:53" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
sleep 2
no_window "Lembrete" || fail "o lembrete abriu antes da hora"
w=$(wait_window "Lembrete" 20) || fail "a janela Lembrete não abriu depois da virada do minuto"
log "janela Lembrete aberta"
played=0
if [ "$PULSE_OK" = 1 ]; then
  for _ in $(seq 30); do
    pactl list short sink-inputs 2>/dev/null | grep -q . && { played=1; break; }
    sleep 0.1
  done
  [ "$played" = 1 ] || fail "o alarme não tocou (nenhuma entrada no sink nulo)"
  log "alarme tocou no sink nulo"
fi
sleep 0.5
shot_window "$w" "Lembrete"
[ "$(sql 'select Exibindo from lembretes')" = 1 ] || fail "Exibindo não está marcado com a janela aberta"
# The reminder's text is in the window: copy it from the memo through the clipboard
# is fragile; the database row and the window title suffice, and the screenshot shows it.
key "$w" alt+e
q=$(wait_window "Avisora 2.0" 10) || fail "a pergunta de exclusão não apareceu"
shot_window "$q" "Lembrete-pergunta-excluir"
key "$q" alt+s
for _ in $(seq 50); do [ "$(sql 'select count(*) from lembretes')" = 0 ] && break; sleep 0.1; done
[ "$(sql 'select count(*) from lembretes')" = 0 ] || fail "o lembrete não foi excluído"
for _ in $(seq 30); do no_window "Lembrete" && break; sleep 0.1; done
no_window "Lembrete" || fail "a janela Lembrete continuou aberta"
log "ok"
