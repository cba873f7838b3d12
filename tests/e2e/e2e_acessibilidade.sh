#!/usr/bin/env bash
# What a screen reader reads: the names in the AT-SPI tree of the new-reminder and the
# settings windows (the date-time fields with their context, the memo, the colour
# grid's cells by colour). Skipped where the accessibility bus is missing.
. "$(dirname "$0")/lib.sh"
launcher=/usr/libexec/at-spi-bus-launcher
for need in "$launcher" /usr/bin/dbus-daemon; do
  [ -x "$need" ] || { log "$need ausente; teste pulado"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { log "pyatspi ausente; teste pulado"; exit 77; }
start_x
install_alias
# A session bus of the test's own, and the accessibility bus on it before the program starts.
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
  read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; BUS_PID=$pid"; })"
E2E_PIDS+=("$BUS_PID")
"$launcher" --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$AVISORA_BIN/avisora" &
E2E_PIDS+=($!)
main=$(wait_window "Avisora 99" 15) || fail "a janela principal não abriu"
win_xy "$main"
press() { # press LEFT TOP: a 144 x 25 button of the main window
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool mousemove $((X + $1 + 72)) $((Y + $2 + 12)) click 1
}
names() { timeout 30 /usr/bin/python3 "$(dirname "$0")/atspi_nomes.py" avisora; }
expect() { # expect LINE: a "role|name" line of the tree; "*|name": a name in any role
  local found
  if [ "${1%%|*}" = "*" ]; then found=$(cut -d'|' -f2- <<<"$tree" | grep -xF "${1#*|}")
  else found=$(grep -xF "$1" <<<"$tree"); fi
  [ -n "$found" ] || fail "a árvore de acessibilidade não tem \"$1\":
$tree"
}

press 36 61
w=$(wait_window "Novo Lembrete" 10) || fail "a janela \"Novo Lembrete\" não abriu"
sleep 0.5
tree=$(names)
for name in "Dia (Alarme)" "Mês (Alarme)" "Ano (Alarme)" "Hora (Alarme)" "Minuto (Alarme)"; do
  expect "*|$name"
done
expect "text|Texto do lembrete"
expect "push button|OK"
close_window "$w"
for _ in $(seq 50); do no_window "Novo Lembrete" && break; sleep 0.1; done

press 189 61
w=$(wait_window "Configurações" 10) || fail "a janela \"Configurações\" não abriu"
sleep 0.5
tree=$(names)
expect "list|Cores do lembrete:"
expect "list item|Preto, texto"
expect "list item|Vermelho"
expect "list item|Amarelo, fundo"
expect "list item|Branco"
close_window "$w"
log "nomes lidos na árvore AT-SPI; ok"
