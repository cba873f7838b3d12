#!/usr/bin/env bash
# The clock set forward and back while avisora runs (libfaketime, its offset re-read
# from a file; the monotonic clock the timers run on is left alone, as when a user
# sets the clock). Set forward past two reminders, both open at the next check, none
# is lost; set back, the reminders on screen are not opened a second time, and one
# whose window was closed opens again, once.
. "$(dirname "$0")/lib.sh"
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || { log "libfaketime ausente; pulado"; exit 77; }
start_x
start_pulse
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values
  ('2026-12-15', '10:30:00.000', 'antes do salto', 1),
  ('2026-12-15', '11:00:00.000', 'pulado pelo salto', 1),
  ('2026-12-15', '11:45:00.000', 'depois do salto', 1);"

relogio="$E2E_TMP/relogio"
# acerta_relogio "YYYY-MM-DD HH:MM:SS": from now on avisora's clock shows that time.
acerta_relogio() {
  local off=$(( $(date -d "$1" +%s) - $(date +%s) ))
  [ "$off" -ge 0 ] && off="+$off"
  echo "$off" > "$relogio.novo" && mv "$relogio.novo" "$relogio"
}
abertas() { xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null | wc -l; }
# espera_abertas N SECONDS: until exactly N reminder windows are on screen.
espera_abertas() {
  for _ in $(seq $(($2 * 10))); do [ "$(abertas)" -eq "$1" ] && return 0; sleep 0.1; done
  return 1
}
marcado() { sql "select Exibindo from lembretes where Lembrete = '$1'"; }

acerta_relogio "2026-12-15 10:29:55"
FAKETIME_TIMESTAMP_FILE="$relogio" FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
  LD_PRELOAD="$lib${LD_PRELOAD:+:$LD_PRELOAD}" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
antes=$(wait_window "Lembrete" 20) || fail "o lembrete das 10:30 não abriu"
[ "$(abertas)" -eq 1 ] || fail "abriram $(abertas) janelas às 10:30"
log "10:30: 'antes do salto' aberto"

# Forward past 11:00 and 11:45: the next check, a minute after the last one, opens both.
acerta_relogio "2026-12-15 11:44:58"
espera_abertas 3 75 || fail "depois do salto à frente há $(abertas) janelas, não 3"
for t in 'antes do salto' 'pulado pelo salto' 'depois do salto'; do
  [ "$(marcado "$t")" = 1 ] || fail "'$t' não está marcado com a janela aberta"
done
shot_screen "relogio-adiantado"
log "adiantado para 11:45: os dois lembretes pulados abriram"

# The first window closes: its reminder is no longer marked, and is still due.
close_window "$antes"
for _ in $(seq 50); do [ "$(marcado 'antes do salto')" = 0 ] && break; sleep 0.1; done
[ "$(marcado 'antes do salto')" = 0 ] || fail "fechar a janela não desmarcou o lembrete"
espera_abertas 2 10 || fail "a janela fechada continuou na tela"

# Back to 10:35: the next check opens the closed one again and nothing else.
acerta_relogio "2026-12-15 10:35:30"
espera_abertas 3 75 || fail "depois do salto para trás há $(abertas) janelas, não 3"
sleep 2
[ "$(abertas)" -eq 3 ] || fail "depois do salto para trás há $(abertas) janelas, não 3"
[ "$(sql 'select count(*) from lembretes where Exibindo = 1')" = 3 ] || fail "nem todos os lembretes estão marcados"
[ "$(sql 'select count(*) from lembretes')" = 3 ] || fail "lembretes sumiram do banco"
shot_screen "relogio-atrasado"
log "atrasado para 10:35: só o lembrete fechado abriu de novo; ok"
