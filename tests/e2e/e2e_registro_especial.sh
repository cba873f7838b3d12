#!/usr/bin/env bash
# A registry file that is a FIFO (its open waits for a writer that never comes) or a
# link to /dev/zero (never ends): the start goes on with the default settings, the
# reminder due opens, and the file is kept aside. The wait for the window is the
# watchdog of a start that hangs.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
sql "insert into lembretes (Data, Hora, Lembrete, Repeticao) values ('2026-12-15', '10:30:00.000', 'na hora', 1);"
for tipo in fifo zero; do
  rm -f "$AVISORA_REGISTRY" "$AVISORA_REGISTRY".corrompido-*
  sql "update lembretes set Exibindo = 0"
  if [ "$tipo" = fifo ]; then mkfifo "$AVISORA_REGISTRY"; else ln -s /dev/zero "$AVISORA_REGISTRY"; fi
  FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-15 10:29:56" "$AVISORA_BIN/avisora" minimize &
  pid=$!
  E2E_PIDS+=($pid)
  if ! wait_window "Lembrete" 25 >/dev/null; then
    pkill -P "$pid" # the program under the faketime wrapper, stuck in its start
    fail "$tipo: o programa não chegou ao lembrete (início parado)"
  fi
  ls "$AVISORA_REGISTRY".corrompido-* >/dev/null 2>&1 || fail "$tipo: o arquivo não foi posto de lado"
  programa=$(pgrep -P "$pid" | head -1)
  [ -n "$programa" ] || programa=$pid
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$programa/status" 2>/dev/null)
  log "$tipo: lembrete aberto; memória ${rss:-?} kB"
  kill "$programa" "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  for _ in $(seq 50); do no_window "Lembrete" && break; sleep 0.1; done
done
log "ok"
