#!/usr/bin/env bash
# A write failure that lasts (the database refusing every change, as when another
# program holds it or it became read-only) while reminders fall due minute after
# minute: every reminder window still opens, and one error box is on screen at a time,
# however many windows meet the failure.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values
       ('2026-12-15', '10:30:00.000', 'às 10:30', 1), ('2026-12-15', '10:31:00.000', 'às 10:31', 1),
       ('2026-12-15', '10:32:00.000', 'às 10:32', 1), ('2026-12-15', '10:33:00.000', 'às 10:33', 1),
       ('2026-12-15', '10:34:00.000', 'às 10:34', 1), ('2026-12-15', '10:35:00.000', 'às 10:35', 1);
     create trigger recusa before update on lembretes
       begin select raise(abort, 'gravação recusada no teste'); end;"

# Six times as fast: a minute of the program's clock is ten seconds.
FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:54 x6" "$AVISORA_BIN/avisora" minimize &
E2E_PIDS+=($!)
contagem() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
wait_window "Lembrete" 30 >/dev/null || fail "o lembrete das 10:30 não abriu"
wait_window "Avisora 99" 15 >/dev/null || fail "a falha ao marcar o lembrete não foi relatada"
maximo=0
for _ in $(seq 150); do
  caixas=$(contagem "Avisora 99")
  [ "$caixas" -gt "$maximo" ] && maximo=$caixas
  [ "$(contagem Lembrete)" -ge 6 ] && break
  sleep 0.5
done
shot_screen "caixas"
[ "$(contagem Lembrete)" -ge 6 ] || fail "abriram $(contagem Lembrete) janelas Lembrete, não 6"
[ "$maximo" -eq 1 ] || fail "$maximo caixas de erro na tela ao mesmo tempo"
log "6 lembretes abertos, uma caixa de erro por vez"
log "ok"
