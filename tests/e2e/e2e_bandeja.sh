#!/usr/bin/env bash
# "avisora minimize" shows no window and puts its icon in the tray; a left click on it
# and "Opções" in the tray menu bring the main window back; "Incluir Lembrete" opens
# "Novo Lembrete".
. "$(dirname "$0")/lib.sh"
start_x
install_alias
"$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
sleep 2
no_window "Avisora 99" || fail "avisora minimize mostrou a janela principal"
tray=$(xdotool search --classname trayer 2>/dev/null | head -1)
[ -n "$tray" ] || fail "o trayer não está rodando"
# The icon is the program's small viewable window embedded in the tray host.
icon=""
for _ in $(seq 50); do
  for c in $(xdotool search --classname avisora 2>/dev/null); do
    info=$(xwininfo -id "$c" 2>/dev/null)
    grep -q IsViewable <<<"$info" || continue
    [ "$(awk '/Width:/ {print $2}' <<<"$info")" -le 64 ] && { icon=$c; break; }
  done
  [ -n "$icon" ] && break
  sleep 0.1
done
[ -n "$icon" ] || fail "nenhum ícone na bandeja"
shot_screen "Bandeja"
geo=$(xwininfo -id "$icon")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geo")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geo")
wdt=$(awk '/Width:/ {print $2}' <<<"$geo")
hgt=$(awk '/Height:/ {print $2}' <<<"$geo")
cx=$((x + wdt / 2)); cy=$((y + hgt / 2))
log "ícone da bandeja em $cx,$cy"

tray_menu() { # tray_menu N: the Nth item (separator skipped by the keys)
  xdotool mousemove "$cx" "$cy" click 3
  sleep 1.2
  local i
  for i in $(seq "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
}

# A left click brings the main window, as "Opções" does; its close box takes it back.
xdotool mousemove "$cx" "$cy" click 1
w=$(wait_window "Avisora 99" 10) || fail "um clique esquerdo no ícone não trouxe a janela principal"
shot_window "$w" "Avisora-99-clique"
close_window "$w"
for _ in $(seq 50); do no_window "Avisora 99" && break; sleep 0.1; done
no_window "Avisora 99" || fail "fechar a janela principal não a levou de volta à bandeja"

# The menu may take a moment to open on a loaded machine: try the menu up to 3 times.
w=""
for _ in 1 2 3; do
  tray_menu 1
  w=$(wait_window "Avisora 99" 5) && break
  xdotool key Escape
done
[ -n "$w" ] || fail "Opções não trouxe a janela principal"
shot_window "$w" "Avisora-99-Opcoes"
n=""
for _ in 1 2 3; do
  tray_menu 2
  n=$(wait_window "Novo Lembrete" 5) && break
  xdotool key Escape
done
[ -n "$n" ] || fail "Incluir Lembrete não abriu Novo Lembrete"
shot_window "$n" "Novo-Lembrete-bandeja"
log "ok"
