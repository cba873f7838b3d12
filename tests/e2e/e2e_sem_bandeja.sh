#!/usr/bin/env bash
# A session with no tray host at all (no XEmbed tray, no session bus): "avisora
# minimize" (the autostart entry) leaves the main window minimised on the taskbar, so
# the program stays within reach, and a second start brings it forward.
. "$(dirname "$0")/lib.sh"
start_x sem-bandeja
install_alias
"$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
w=""
for _ in $(seq 150); do
  w=$(any_window "Avisora 99")
  [ -n "$w" ] && [ "$(wm_state "$w")" = Iconic ] && break
  sleep 0.1
done
[ -n "$w" ] || fail "avisora minimize sem bandeja não deixou a janela principal"
# Still minimised a moment later: not mapped normal first and minimised only for a while.
sleep 1
[ "$(wm_state "$w")" = Iconic ] || fail "a janela principal está '$(wm_state "$w")', não minimizada"
no_window "Avisora 99" || fail "a janela principal está na tela"
shot_screen "sem-bandeja-minimizada"

"$AVISORA_BIN/avisora"
rc=$?
[ "$rc" = 0 ] || fail "a segunda partida saiu com $rc"
for _ in $(seq 100); do [ "$(wm_state "$w")" = Normal ] && break; sleep 0.1; done
[ "$(wm_state "$w")" = Normal ] || fail "a segunda partida não trouxe a janela principal ($(wm_state "$w"))"
v=$(wait_window "Avisora 99" 5) || fail "a janela principal não está visível"
shot_window "$v" "sem-bandeja-trazida"
log "ok"
