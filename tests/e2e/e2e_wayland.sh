#!/usr/bin/env bash
# A Wayland session (weston, headless, with XWayland), another program's window (a
# Wayland terminal) holding the keyboard, and "avisora minimize" started without any
# platform chosen: the program runs through XWayland by itself, and three due
# reminders are mapped, drawn above the terminal, and none takes the keyboard; each
# asks to stay above where the window manager offers it. (weston's XWayland manager
# places every X window itself and offers no keep-above: the cascade is e2e_cascata's,
# under openbox.) Then the same session without XWayland:
# the program runs natively and says once what that costs.
. "$(dirname "$0")/lib.sh"
command -v weston-terminal >/dev/null && command -v weston-screenshooter >/dev/null \
  || { log "weston-terminal ou weston-screenshooter ausente; pulado"; exit 77; }
start_weston
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values
  ('2026-12-15', '10:30:00.000', 'primeiro no Wayland', 1),
  ('2026-12-15', '10:30:00.000', 'segundo no Wayland', 1),
  ('2026-12-15', '10:30:00.000', 'terceiro no Wayland', 1);"
weston-terminal >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 2
unset QT_QPA_PLATFORM # the program chooses
erros="$E2E_TMP/erros"
start_avisora_at "2026-12-15 10:29:56" minimize 2>"$erros"
abertas() { xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null; }
for _ in $(seq 200); do [ "$(abertas | wc -l)" -eq 3 ] && break; sleep 0.1; done
[ "$(abertas | wc -l)" -eq 3 ] || fail "no XWayland abriram $(abertas | wc -l) janelas, não 3 ($(cat "$erros"))"
sleep 2.5
# weston has no tray: the main window waits minimised, as far as weston minimises.
log "janela principal sem bandeja: $(wm_state "$(any_window "Avisora 99")")"
foco=$(xdotool getwindowfocus 2>/dev/null)
# Keep-above is asked for where the window manager offers it (weston's XWayland
# manager does not; GNOME's and KDE's do).
acima=0
xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_ABOVE && acima=1
log "o gerenciador oferece _NET_WM_STATE_ABOVE: $acima"
xs=()
for w in $(abertas); do
  [ "$acima" = 0 ] || xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "a janela $w não pede para ficar acima"
  [ "$foco" != "$w" ] || fail "a janela de lembrete $w tomou o teclado"
  win_xy "$w"
  xs+=("$X $Y")
done
sorted=$(printf '%s\n' "${xs[@]}" | sort -n -k1,1)
log "janelas (coordenadas X): $(tr '\n' ';' <<<"$sorted")"
for w in $(abertas); do
  xwininfo -id "$w" | grep -q IsViewable || fail "a janela de lembrete $w não está mapeada"
done
[ ! -s "$erros" ] || ! grep -q "sem XWayland" "$erros" || fail "avisou falta de XWayland com o XWayland presente"
shot_weston "wayland-xwayland-lembretes"
# Drawn on the compositor's screen, over the terminal that holds the keyboard: the
# memo's yellow (the default colours) covers a good part of the newest window.
if [ -n "$LAST_SHOT" ] && command -v convert >/dev/null; then
  amarelo=$(convert "$LAST_SHOT" -fill black +opaque "#FFFF00" -fill white -opaque "#FFFF00" \
    -format "%[fx:int(10000*mean)]" info: 2>/dev/null)
  log "fração amarela da tela: $amarelo/10000"
  [ -n "$amarelo" ] && [ "$amarelo" -gt 100 ] || fail "nenhum lembrete aparece na captura do compositor"
fi
kill -TERM "$AVISORA_PID"
wait_exit "$AVISORA_PID" 15 || fail "o avisora não terminou"
[ "$EXIT_CODE" = 0 ] || fail "o avisora saiu com $EXIT_CODE"

# Without XWayland: natively on Wayland, with one line saying what is lost.
if [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] || \
   ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
  sql "delete from lembretes"
  (unset DISPLAY; exec "$AVISORA_BIN/avisora" minimize) 2>"$erros" &
  NATIVO=$!
  E2E_PIDS+=($NATIVO)
  sleep 4
  kill -0 "$NATIVO" 2>/dev/null || fail "o avisora nativo no Wayland não ficou rodando: $(cat "$erros")"
  [ "$(grep -c 'sem XWayland' "$erros")" = 1 ] || fail "o aviso de Wayland nativo não saiu uma vez: $(cat "$erros")"
  shot_weston "wayland-nativo-minimizado"
  # A second start brings the main window forward (shown anew: a Wayland client cannot
  # take its own window out of the minimised state).
  (unset DISPLAY; exec "$AVISORA_BIN/avisora") 2>/dev/null
  [ $? = 0 ] || fail "a segunda partida nativa falhou"
  sleep 2
  shot_weston "wayland-nativo-trazida"
  kill -TERM "$NATIVO"
  wait_exit "$NATIVO" 15 || fail "o avisora nativo não terminou"
  [ "$EXIT_CODE" = 0 ] || fail "o avisora nativo saiu com $EXIT_CODE"
  log "nativo: $(cat "$erros")"
fi
log "ok"
