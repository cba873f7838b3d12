#!/usr/bin/env bash
# Alt+1 on a reminder window in a real X session puts the reminder off by 5 minutes:
# the window closes and the row holds the new time, with its mark cleared.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'Tomar o remédio', 2);"

FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:55" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
w=$(wait_window "Lembrete" 30) || fail "a janela Lembrete não abriu depois da virada do minuto"
sleep 0.5
key "$w" alt+1
for _ in $(seq 50); do no_window "Lembrete" && break; sleep 0.1; done
no_window "Lembrete" || fail "a janela Lembrete continuou aberta depois de Alt+1"
row=$(sql "select Data, Hora, Repeticao, Lembrete, Exibindo from lembretes")
[ "$row" = "2026-12-15|10:35:00.000|2|Tomar o remédio|0" ] || fail "o lembrete adiado ficou: $row"
log "adiado para 10:35; ok"
