#!/usr/bin/env bash
# 501 due reminders: one check opens 500 "Lembrete" windows and marks their 500
# reminders; minimising one of them sends the program (shown in its main window) to
# the tray, which closes all 500 and clears every mark. A check of what happens, with generous limits, not a timing.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "with recursive n(i) as (select 0 union all select i + 1 from n where i < 500)
     insert into lembretes (Data, Hora, Lembrete, Repeticao)
     select date('2026-12-14', '-' || (i % 10) || ' days'), printf('%02d:%02d:00.000', i % 24, i % 60),
            'Lembrete ' || i, 1 from n;"
# The clock runs at a tenth of its speed: the next check, which would open the
# reminders again once their marks are cleared, is ten real minutes away.
FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:59 x0.1" "$AVISORA_BIN/avisora" &
E2E_PIDS+=($!)
janelas() { xdotool search --onlyvisible --name '^Lembrete$' 2>/dev/null | wc -l; }
marcados() { sql "select count(*) from lembretes where Exibindo"; }

n=0
for _ in $(seq 600); do
  n=$(janelas)
  [ "$n" -ge 500 ] && break
  sleep 0.5
done
[ "$n" -eq 500 ] || fail "$n janelas de lembrete, não 500"
m=0
for _ in $(seq 60); do m=$(marcados); [ "$m" -eq 500 ] && break; sleep 0.5; done
[ "$m" -eq 500 ] || fail "$m lembretes marcados com 500 janelas abertas"
sleep 1
[ "$(janelas)" -eq 500 ] || fail "a 501ª janela abriu na mesma checagem"
shot_screen "Quinhentas"

w=$(xdotool search --onlyvisible --name '^Lembrete$' | tail -1)
xdotool windowminimize "$w"
for _ in $(seq 240); do n=$(janelas); [ "$n" -eq 0 ] && break; sleep 0.5; done
[ "$n" -eq 0 ] || fail "$n janelas de lembrete ficaram abertas depois de ir para a bandeja"
for _ in $(seq 60); do m=$(marcados); [ "$m" -eq 0 ] && break; sleep 0.5; done
[ "$m" -eq 0 ] || fail "$m marcas ficaram depois de fechar as janelas"
no_window "Avisora 99" || fail "a janela principal ficou à vista"
log "ok"
