#!/usr/bin/env bash
# A second start ends at once with code 0 while the first keeps running, and brings
# the first one's main window forward from the tray; a second "avisora minimize"
# changes nothing. The window comes back as well when the window manager handles the
# close late (a busy manager).
. "$(dirname "$0")/lib.sh"
start_x
install_alias
"$AVISORA_BIN/avisora" &
first=$!
E2E_PIDS+=($first)
w=$(wait_window "Avisora 99" 15) || fail "a janela principal não abriu"
shot_window "$w" "Avisora-99-principal"
close_window "$w" # to the tray
for _ in $(seq 50); do no_window "Avisora 99" && break; sleep 0.1; done
no_window "Avisora 99" || fail "fechar a janela principal não a levou para a bandeja"
# second_start: starts avisora again and expects it to end at once with code 0.
second_start() {
  local start rc elapsed
  start=$(date +%s%N)
  timeout 10 "$AVISORA_BIN/avisora" "$@"
  rc=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$rc" = 0 ] || fail "a segunda instância ($*) saiu com código $rc"
  [ "$elapsed" -lt 5000 ] || fail "a segunda instância ($*) demorou ${elapsed} ms"
  kill -0 "$first" 2>/dev/null || fail "a primeira instância parou"
  log "segunda instância ($*) saiu em ${elapsed} ms com código 0"
}
# comes_back NAME: the main window is shown again, once.
comes_back() {
  w=$(wait_window "Avisora 99" 10) || fail "a segunda partida não trouxe a janela principal de volta ($1)"
  shot_window "$w" "Avisora-99-trazida-de-volta-$1"
  [ "$(xdotool search --onlyvisible --name '^Avisora 99$' | wc -l)" = 1 ] || fail "há mais de uma janela principal"
  log "a janela principal voltou ($1); ok"
}

second_start minimize
sleep 2
no_window "Avisora 99" || fail "uma segunda partida com minimize mostrou a janela principal"
second_start
comes_back "bandeja"

# The window manager held still while the window goes to the tray, then let go: it
# handles what the program asked meanwhile only after the window is withdrawn.
kill -STOP "$OPENBOX_PID"
/usr/bin/python3 "$(dirname "$0")/fecha_janela.py" "$w" || { kill -CONT "$OPENBOX_PID"; fail "fecha_janela.py falhou"; }
for _ in $(seq 50); do no_window "Avisora 99" && break; sleep 0.1; done
kill -CONT "$OPENBOX_PID"
no_window "Avisora 99" || fail "fechar a janela principal não a levou para a bandeja (gerenciador parado)"
sleep 1 # the manager catches up
no_window "Avisora 99" || fail "a janela principal voltou sozinha"
second_start
comes_back "gerenciador-atrasado"

# One database, one resident program: a start that sees another runtime folder (or
# none) finds the lock beside the database and ends the same way.
other_runtime=$(mktemp -d)
chmod 700 "$other_runtime"
for runtime in "$other_runtime" ""; do
  XDG_RUNTIME_DIR=$runtime timeout 10 "$AVISORA_BIN/avisora"
  rc=$?
  [ "$rc" = 0 ] || fail "com XDG_RUNTIME_DIR='$runtime' a segunda instância saiu com código $rc"
done
rm -rf "$other_runtime"
kill -0 "$first" 2>/dev/null || fail "a primeira instância parou"
# No second program came up.
[ "$(xdotool search --onlyvisible --name '^Avisora 99$' | wc -l)" = 1 ] || fail "há uma janela principal a mais ou a menos"
log "outra pasta de execução, mesmo banco: recusada; ok"
