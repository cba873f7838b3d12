#!/usr/bin/env bash
# The StatusNotifierItem tray (KDE, GNOME's AppIndicator extension, waybar), with a
# watcher of the tests' own on a session bus of their own and no XEmbed tray:
#  1. watcher first: the item registers, exports the menu "Opções", "Incluir
#     Lembrete", "Alterar / Excluir Lembretes"; Activate (a host's left click) brings
#     the main window, and the menu's "Opções" clicked over dbusmenu too;
#  2. watcher after the program: until it comes the main window waits minimised on
#     the taskbar; then the item registers, the window goes to the tray, and Activate
#     brings it back.
. "$(dirname "$0")/lib.sh"
command -v dbus-send >/dev/null || { log "dbus-send ausente; pulado"; exit 77; }
PY=/usr/bin/python3; [ -x "$PY" ] || PY=python3
"$PY" -c "import dbus, gi" 2>/dev/null || { log "python3-dbus ou python3-gi ausente; pulado"; exit 77; }
start_x sem-bandeja
start_session_bus
install_alias
itens="$E2E_TMP/itens"

start_watcher() {
  "$PY" "$(dirname "$0")/sni_watcher.py" "$itens" &
  WATCHER_PID=$!
  E2E_PIDS+=($WATCHER_PID)
  for _ in $(seq 50); do grep -q '^watcher' "$itens" 2>/dev/null && return 0; sleep 0.1; done
  fail "o watcher de teste não iniciou"
}

# wait_item: sets ITEM_SERVICE and ITEM_PATH from the first item registered.
wait_item() {
  local line
  for _ in $(seq 150); do
    line=$(grep -m1 '^item ' "$itens" 2>/dev/null) && break
    sleep 0.1
  done
  [ -n "$line" ] || fail "nenhum item se registrou no watcher"
  read -r _ ITEM_SERVICE ITEM_PATH <<<"$line"
  log "item registrado: $ITEM_SERVICE $ITEM_PATH"
}

item_call() { # item_call INTERFACE.METHOD ARGS...
  dbus-send --session --print-reply --dest="$ITEM_SERVICE" "$@"
}

check_item() {
  local menu layout
  menu=$(item_call "$ITEM_PATH" org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierItem string:Menu | awk '/object path/ {gsub(/"/, "", $NF); print $NF}')
  [ -n "$menu" ] || fail "o item não diz onde está seu menu"
  layout=$(item_call "$menu" com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string:)
  for label in "Opções" "Incluir Lembrete" "Alterar / Excluir Lembretes"; do
    grep -q "\"$label\"" <<<"$layout" || fail "o menu exportado não tem \"$label\": $layout"
  done
  # The id of "Opções": the int32 just before its properties in the layout.
  OPCOES_ID=$(awk '/int32/ {id=$2} /"Opções"/ {print id; exit}' <<<"$layout")
  MENU_PATH=$menu
  log "menu exportado em $menu, Opções = $OPCOES_ID"
}

activate() {
  item_call "$ITEM_PATH" org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null \
    || fail "Activate falhou"
}

back_to_tray() {
  close_window "$1"
  for _ in $(seq 50); do no_window "Avisora 99" && break; sleep 0.1; done
  no_window "Avisora 99" || fail "fechar a janela principal não a levou à bandeja"
}

# 1. The watcher is there first.
start_watcher
"$AVISORA_BIN/avisora" minimize &
PROG=$!
E2E_PIDS+=($PROG)
wait_item
check_item
sleep 0.5
no_window "Avisora 99" || fail "avisora minimize mostrou a janela principal com um watcher"
activate
w=$(wait_window "Avisora 99" 10) || fail "Activate não trouxe a janela principal"
shot_window "$w" "sni-activate"
back_to_tray "$w"
item_call "$MENU_PATH" com.canonical.dbusmenu.Event int32:"$OPCOES_ID" string:clicked variant:int32:0 uint32:0 \
  >/dev/null || fail "o clique em Opções pelo dbusmenu falhou"
w=$(wait_window "Avisora 99" 10) || fail "Opções, pelo menu exportado, não trouxe a janela principal"
kill -TERM "$PROG"
wait_exit "$PROG" 15 || fail "o avisora não terminou"
kill "$WATCHER_PID"; wait "$WATCHER_PID" 2>/dev/null
rm -f "$itens"

# 2. The watcher comes after the program: no tray call before, the icon then.
"$AVISORA_BIN/avisora" minimize &
PROG=$!
E2E_PIDS+=($PROG)
m=""
for _ in $(seq 150); do
  m=$(any_window "Avisora 99")
  [ -n "$m" ] && [ "$(wm_state "$m")" = Iconic ] && break
  sleep 0.1
done
[ -n "$m" ] && [ "$(wm_state "$m")" = Iconic ] || fail "sem watcher, a janela principal não ficou minimizada"
log "sem watcher: janela principal minimizada na barra de tarefas"
start_watcher
wait_item
check_item
for _ in $(seq 50); do no_window "Avisora 99" && [ "$(wm_state "$m")" != Iconic ] && break; sleep 0.1; done
[ "$(wm_state "$m")" != Iconic ] || fail "com o watcher, a janela principal continuou minimizada em vez de ir à bandeja"
activate
w=$(wait_window "Avisora 99" 10) || fail "Activate, com o watcher chegado depois, não trouxe a janela principal"
shot_window "$w" "sni-watcher-depois"
log "ok"
