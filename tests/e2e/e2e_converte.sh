#!/usr/bin/env bash
# avisora_converte finds 1.x data through the registry file, converts it on
# "&Iniciar Conversão" and reports "Conversão de dados concluída". A second converter
# started meanwhile ends at once; a second run adds nothing twice.
. "$(dirname "$0")/lib.sh"
start_x
install_alias
pf="$E2E_TMP/Program Files"
dados="$pf/Zimbrel/Lembrete/Dados"
mkdir -p "$dados"
python3 - "$dados" <<'PY'
import struct, sys, os
d = sys.argv[1]
recs = [729755.3541666666, 739600.5]   # 1/1/1999 08:30 and a later day at 12:00
with open(os.path.join(d, "Reminder.dat"), "wb") as f:
    for v in recs:
        f.write(b"\0" * 12 + struct.pack("<d", v) + b"\0\0")
open(os.path.join(d, "0.LBT"), "wb").write("Aniversário da Conceição\r\n".encode("cp1252"))
open(os.path.join(d, "1.LBT"), "wb").write(b"Pagar contas\nluz e \xe1gua")
PY
python3 - "$AVISORA_REGISTRY" "$pf" <<'PY'
import json, sys
json.dump({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion": {"ProgramFilesDir": sys.argv[2]}},
          open(sys.argv[1], "w"))
PY
"$AVISORA_BIN/avisora_converte" &
pid=$!
E2E_PIDS+=($pid)
w=$(wait_window "Converter dados do Avisora 1.x" 15) || fail "o conversor não abriu"
sleep 0.5
shot_window "$w" "Converter-dados"
# One converter at a time: a second start ends with code 0 and shows no window.
"$AVISORA_BIN/avisora_converte" &
segundo=$!
for _ in $(seq 100); do kill -0 "$segundo" 2>/dev/null || break; sleep 0.1; done
kill -0 "$segundo" 2>/dev/null && fail "um segundo conversor ficou aberto ao lado do primeiro"
wait "$segundo" || fail "o segundo conversor não terminou com código 0"
[ "$(xdotool search --onlyvisible --name '^Converter dados do Avisora 1.x$' | wc -l)" = 1 ] \
  || fail "duas janelas do conversor"
key "$w" alt+i
m=$(wait_window "Avisora 99" 20) || fail "nenhuma mensagem ao fim da conversão"
shot_window "$m" "Converter-dados-concluida"
key "$m" Return
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "o conversor não terminou depois da mensagem"
[ "$(sql 'select count(*) from lembretes')" = 2 ] || fail "esperava 2 lembretes convertidos"
[ "$(sql "select Data||' '||substr(Hora,1,5) from lembretes order by Data limit 1")" = "1999-01-01 08:30" ] \
  || fail "data ou hora convertidas erradas"
sql "select Lembrete from lembretes" | grep -q "Aniversário da Conceição" || fail "texto acentuado não convertido"
[ ! -e "$dados/Teste.dat" ] || fail "Teste.dat ficou na pasta"

# The same data converted again: nothing added, and the user is told why.
"$AVISORA_BIN/avisora_converte" &
pid=$!
E2E_PIDS+=($pid)
w=$(wait_window "Converter dados do Avisora 1.x" 15) || fail "o conversor não abriu de novo"
key "$w" alt+i
# Its messages (the run's end, the reminders already there: their texts are the window
# test's) answered until the converter ends.
for _ in $(seq 6); do
  kill -0 "$pid" 2>/dev/null || break
  m=$(wait_window "Avisora 99" 10) || break
  shot_window "$m" "Converter-dados-segunda-vez"
  key "$m" Return 2>/dev/null
  sleep 0.5
done
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "o conversor não terminou depois das mensagens"
[ "$(sql 'select count(*) from lembretes')" = 2 ] || fail "a segunda conversão repetiu lembretes"
log "ok"
