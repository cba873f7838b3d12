#!/usr/bin/env bash
# Started into the tray with an error at start (the stale marks cannot be cleared): its
# box waits while the first check opens a due reminder; answering the box leaves that
# reminder's window open.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) values ('2026-12-14', '08:00:00.000', 'marca antiga', 1, 1);
     insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'na hora', 1);
     create trigger recusa_limpar before update of Exibindo on lembretes
       when old.Exibindo and not new.Exibindo begin select raise(abort, 'marca presa no teste'); end;"

FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:54" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
box=$(wait_window "Avisora 99" 15) || fail "a caixa de erro do início não apareceu"
shot_window "$box" "inicio-caixa-de-erro"
w=$(wait_window "Lembrete" 20) || fail "o lembrete não abriu enquanto a caixa esperava"
log "lembrete aberto com a caixa à espera"
key "$box" Return
sleep 1.5
no_window "Lembrete" && fail "responder à caixa do início fechou a janela Lembrete"
shot_window "$w" "inicio-lembrete-depois-da-caixa"
log "ok"
