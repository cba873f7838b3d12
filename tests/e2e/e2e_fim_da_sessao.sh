#!/usr/bin/env bash
# The end of the session as a signal: SIGTERM (systemd ending the user's session, a
# display manager's log-off, kill) and SIGINT (Ctrl+C in a terminal) end avisora
# through its exit path, with a reminder window open: exit code 0, no reminder left
# marked as on screen, the single-instance socket gone; and the next start is at
# once the resident program again.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
socket="$XDG_RUNTIME_DIR/Avisora99.socket"

for sinal in TERM INT; do
  sql "delete from lembretes; insert into lembretes (Data, Hora, Lembrete, Repeticao) values
    ('2026-12-15', '10:30:00.000', 'aberto no fim da sessão', 1),
    ('2026-12-15', '10:30:00.000', 'outro aberto', 1);"
  start_avisora_at "2026-12-15 10:29:56" minimize
  for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null | wc -l)" -eq 2 ] && break
    sleep 0.1
  done
  [ "$(xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null | wc -l)" -eq 2 ] \
    || fail "SIG$sinal: os dois lembretes não abriram"
  [ "$(sql 'select count(*) from lembretes where Exibindo')" = 2 ] || fail "SIG$sinal: as marcas não foram postas"
  [ -S "$socket" ] || fail "SIG$sinal: o soquete da instância única não existe: $(ls "$XDG_RUNTIME_DIR")"
  shot_screen "fim-da-sessao-antes-SIG$sinal"

  kill -"$sinal" "$AVISORA_PID"
  wait_exit "$AVISORA_PID" 15 || fail "SIG$sinal: o avisora não terminou"
  [ "$EXIT_CODE" = 0 ] || fail "SIG$sinal: código de saída $EXIT_CODE, não 0"
  [ "$(sql 'select count(*) from lembretes where Exibindo')" = 0 ] || fail "SIG$sinal: ficaram marcas de lembretes exibidos"
  [ ! -e "$socket" ] || fail "SIG$sinal: o soquete ficou para trás"
  for _ in $(seq 30); do no_window "Lembrete" && break; sleep 0.1; done
  no_window "Lembrete" || fail "SIG$sinal: uma janela Lembrete ficou na tela"
  log "SIG$sinal: saída 0, marcas limpas, soquete removido"
done
log "ok"
