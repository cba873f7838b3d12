#!/usr/bin/env bash
# The cascade in a real window manager: three reminders due at once open three windows,
# each frame 20 px right of and below the one before, from where openbox put the first
# (its frame, title bar included, once shown): none covers the title bar of the one
# before, and every frame is inside the screen.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values
  ('2026-12-15', '10:30:00.000', 'primeiro', 1),
  ('2026-12-15', '10:30:00.000', 'segundo', 1),
  ('2026-12-15', '10:30:00.000', 'terceiro', 1);"
start_avisora_at "2026-12-15 10:29:56" minimize
abertas() { xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null; }
for _ in $(seq 200); do [ "$(abertas | wc -l)" -eq 3 ] && break; sleep 0.1; done
[ "$(abertas | wc -l)" -eq 3 ] || fail "abriram $(abertas | wc -l) janelas, não 3"
sleep 2.5 # the cascade follows the first window's frame for two seconds
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
sw=${screen%x*}; sh=${screen#*x}
frames=()
for w in $(abertas); do
  frame_xy "$w"
  fw=$(xwininfo -id "$w" | awk '/Width:/ {print $2}')
  fh=$(xwininfo -id "$w" | awk '/Height:/ {print $2}')
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + fw)) -le "$sw" ] && [ $((Y + fh)) -le "$sh" ] \
    || fail "a janela $w está fora da tela: $X,$Y ${fw}x$fh"
  frames+=("$X $Y")
done
sorted=$(printf '%s\n' "${frames[@]}" | sort -n -k1,1)
log "molduras: $(tr '\n' ';' <<<"$sorted")"
read -r x1 y1 < <(sed -n 1p <<<"$sorted")
read -r x2 y2 < <(sed -n 2p <<<"$sorted")
read -r x3 y3 < <(sed -n 3p <<<"$sorted")
shot_screen "cascata"
[ $((x2 - x1)) -eq 20 ] && [ $((y2 - y1)) -eq 20 ] || fail "a 2ª moldura não está 20 px à direita e abaixo da 1ª: $x1,$y1 -> $x2,$y2"
[ $((x3 - x2)) -eq 20 ] && [ $((y3 - y2)) -eq 20 ] || fail "a 3ª moldura não está 20 px à direita e abaixo da 2ª: $x2,$y2 -> $x3,$y3"
log "ok"
