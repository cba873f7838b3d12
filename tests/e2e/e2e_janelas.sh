#!/usr/bin/env bash
# Every window of avisora opened from the main window and saved as a screenshot
# under the shots folder, named after the window, so a person can look at them.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2030-05-20', '09:15:00.000', 'Consulta no dentista'||char(13)||char(10)||'levar exames', 4);"
"$AVISORA_BIN/avisora" &
E2E_PIDS+=($!)
main=$(wait_window "Avisora 99" 15) || fail "a janela principal não abriu"
sleep 0.5
shot_window "$main" "Avisora-99"
win_xy "$main"
MX=$X; MY=$Y

press() { # press LEFT TOP: a 144 x 25 button of the main window
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool mousemove $((MX + $1 + 72)) $((MY + $2 + 12)) click 1
}
open_and_shoot() { # open_and_shoot LEFT TOP TITLE FILE
  press "$1" "$2"
  local w
  if [ "$3" = "Avisora 99" ]; then
    for _ in $(seq 100); do
      w=$(xdotool search --onlyvisible --name '^Avisora 99$' | grep -v "^$main\$" | head -1)
      [ -n "$w" ] && break; sleep 0.1
    done
  else
    w=$(wait_window "$3" 10)
  fi
  [ -n "$w" ] || fail "a janela \"$3\" não abriu"
  sleep 0.6
  shot_window "$w" "$4"
  close_window "$w"
  for _ in $(seq 50); do xdotool getwindowname "$w" >/dev/null 2>&1 && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
}
open_and_shoot 189 29 "Lembretes cadastrados" "Lembretes-cadastrados"
open_and_shoot 36 61 "Novo Lembrete" "Novo-Lembrete"
open_and_shoot 189 61 "Configurações" "Configuracoes"
open_and_shoot 36 93 "Alterar / Excluir Lembretes" "Alterar-Excluir-Lembretes"
open_and_shoot 36 125 "Avisora 99" "Creditos"
# The exit question, answered No.
press 189 125
q=$(wait_window "Avisora 2.0" 10) || fail "a pergunta de encerramento não apareceu"
shot_window "$q" "Encerrar-pergunta"
key "$q" alt+n
sleep 0.5
wait_window "Avisora 99" 5 >/dev/null || fail "responder Não fechou o programa"
log "capturas em $E2E_SHOTS"
log "ok"
