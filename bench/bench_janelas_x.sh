#!/usr/bin/env bash
# 500 reminder windows in a real X session (Xvfb, openbox, trayer), beside the floor:
#   - avisora started under libfaketime 3 s before a change of the minute with 501 due
#     reminders: from the change of the minute to its first "Lembrete" window mapped,
#     and to the 500th; per window, against the floor;
#   - the floor, bench_janelas_minimas --mostra (500 bare windows of the same size and
#     make-up): from its start to its 500th window mapped;
#   - going to the tray with the 500 open (one of them minimised): until no window is
#     left and no mark is left in the table;
#   - the first window after the change of the minute with one due reminder, in
#     AVISORA_BENCH_VOLTAS (default 3) fresh starts: the median.
# Windows are counted with xdotool (mapped and viewable), so each figure is as fine as
# one poll of the window tree (a few ms with one window, tens with 500).
#
#   bench/bench_janelas_x.sh             (AVISORA_BIN: folder of the programs, default build/bin)
#   bench/bench_janelas_x.sh --primeira  only the first window after the change of the minute
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
BIN=${AVISORA_BIN:-$here/../build/bin}
VOLTAS=${AVISORA_BENCH_VOLTAS:-3}
figura() { printf '%-46s %12.3f %-6s %s\n' "$1" "$2" "$3" "${4:-}"; }
falha() { echo "bench_janelas_x: $*" >&2; exit 1; }
for tool in Xvfb openbox trayer xdotool xdpyinfo faketime sqlite3; do
  command -v "$tool" >/dev/null || { echo "bench_janelas_x: $tool ausente; pulado" >&2; exit 0; }
done

TMP=$(mktemp -d /tmp/avisora-bench-x.XXXXXX)
export AVISORA_DB="$TMP/avisora.db" AVISORA_REGISTRY="$TMP/registry.json"
export XDG_RUNTIME_DIR="$TMP/run" XDG_CONFIG_HOME="$TMP/config" HOME="$TMP/home"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  sleep 0.3
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
  # What a killed faketime wrapper leaves, named after its pid (tests/e2e/lib.sh).
  for p in "${PIDS[@]}"; do rm -f "/dev/shm/faketime_shm_$p" "/dev/shm/sem.faketime_sem_$p"; done
  rm -rf "$TMP"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TMP/display" >/dev/null 2>&1 &
PIDS+=($!)
n=""
for _ in $(seq 100); do
  n=$(head -n1 "$TMP/display" 2>/dev/null)
  [ -n "$n" ] && break
  sleep 0.1
done
[ -n "$n" ] || falha "Xvfb não iniciou"
export DISPLAY=":$n"
xdpyinfo >/dev/null 2>&1 || falha "Xvfb não iniciou"
openbox >/dev/null 2>&1 &
PIDS+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 --transparent false >/dev/null 2>&1 &
PIDS+=($!)
sleep 1

agora_ns() { date +%s%N; }
ms_de() { echo $(( ($2 - $1) / 1000000 )); } # ms_de FROM_NS TO_NS
janelas() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
# espera_janelas NAME N SECONDS: waits until N windows of that title are mapped; prints
# the time it saw the first and the Nth (ns), or fails.
espera_janelas() {
  local fim=$(( $(agora_ns) + $3 * 1000000000 )) primeira="" c
  while [ "$(agora_ns)" -lt "$fim" ]; do
    c=$(janelas "$1")
    [ "$c" -gt 0 ] && [ -z "$primeira" ] && primeira=$(agora_ns)
    [ "$c" -ge "$2" ] && { echo "$primeira $(agora_ns)"; return 0; }
    sleep 0.01
  done
  return 1
}
sql() { sqlite3 -cmd ".timeout 5000" "$AVISORA_DB" "$@"; }
banco() { # banco N: a fresh alias with N reminders due
  rm -f "$AVISORA_DB" "$AVISORA_DB-wal" "$AVISORA_DB-shm"
  "$BIN/avisora_instala" >/dev/null || falha "avisora_instala falhou"
  sql "with recursive n(i) as (select 1 union all select i + 1 from n where i < $1)
       insert into lembretes (Data, Hora, Lembrete, Repeticao)
       select date('2026-06-14', '-' || (i % 10) || ' days'), printf('%02d:%02d:00.000', i % 24, i % 60),
              'Lembrete ' || i, 1 from n;"
}
# inicia lenta|normal [ARGS]: avisora (in its main window; "minimize": in the tray), its
# clock before 12:01: 3 s at its own speed, or 1 s at a tenth of it (so that the
# check after, which would open the reminders again, is ten minutes away); VIRADA is
# when the minute changes (ns). At its own speed the clock is this one moved by a fixed
# offset, so its minute changes at VIRADA exactly, however long the program takes to
# start; the slow clock starts at 12:00:59 as the program starts (VIRADA is then a few
# ms early: nothing next to the 500 windows' seconds).
inicia() {
  local t0 relogio falta=3000000000 alvo
  local modo=$1
  shift
  t0=$(agora_ns)
  if [ "$modo" = lenta ]; then
    relogio="@2026-06-15 12:00:59 x0.1"
    falta=10000000000
  else
    alvo=$(date -d "2026-06-15 12:01:00" +%s)
    relogio=$(awk -v a="$alvo" -v v="$(( t0 + falta ))" 'BEGIN { printf "%+.9f", a - v / 1e9 }')
  fi
  FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$relogio" "$BIN/avisora" "$@" >/dev/null 2>&1 &
  AVISORA_PID=$!
  PIDS+=($AVISORA_PID)
  VIRADA=$(( t0 + falta ))
}
# para PID: ends the program and its children (faketime runs the program as its child).
para() {
  local filhos
  filhos=$(pgrep -P "$1")
  kill $filhos "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  for p in $filhos; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  done
}

so_primeira=""
[ "${1:-}" = --primeira ] && so_primeira=1
if [ -z "$so_primeira" ]; then
# The floor first.
"$BIN/bench_janelas_minimas" --mostra > "$TMP/piso.txt" 2>/dev/null &
piso=$!
PIDS+=($piso)
tempos=$(espera_janelas "Piso" 500 120) || falha "o piso não mapeou 500 janelas em 120 s"
inicio=$(awk '/^inicio/ {print $2}' "$TMP/piso.txt")
ultima=${tempos#* }
piso_ms=$(ms_de "$inicio" "$ultima")
para "$piso"
figura "piso.x.janelas500.todas_mapeadas" "$piso_ms" ms "do início do programa à 500ª janela mapeada"
figura "piso.x.janelas500.por_janela" "$(awk -v a="$piso_ms" 'BEGIN {print a / 500}')" ms ""

banco 501
inicia lenta
tempos=$(espera_janelas "Lembrete" 500 300) || falha "avisora não mapeou 500 janelas em 300 s"
primeira=${tempos% *}
ultima=${tempos#* }
total_ms=$(ms_de "$VIRADA" "$ultima")
figura "x.janelas500.primeira" "$(ms_de "$VIRADA" "$primeira")" ms "da virada do minuto à 1ª janela, com 501 vencidos"
figura "x.janelas500.todas_mapeadas" "$total_ms" ms "da virada do minuto à 500ª janela; meta <= 10000 ms"
figura "x.janelas500.por_janela" "$(awk -v a="$total_ms" 'BEGIN {print a / 500}')" ms "meta <= 2x o piso"
marcados=0
for _ in $(seq 100); do marcados=$(sql "select count(*) from lembretes where Exibindo"); [ "$marcados" -ge 500 ] && break; sleep 0.1; done
figura "x.janelas500.marcadas" "$marcados" "" "lembretes marcados com as 500 abertas"

w=$(xdotool search --onlyvisible --name '^Lembrete$' | tail -1)
t0=$(agora_ns)
xdotool windowminimize "$w"
fechou=""
while [ $(( ($(agora_ns) - t0) / 1000000000 )) -lt 120 ]; do
  if [ -z "$fechou" ] && [ "$(janelas Lembrete)" -eq 0 ]; then fechou=$(agora_ns); fi
  if [ -n "$fechou" ] && [ "$(sql "select count(*) from lembretes where Exibindo")" -eq 0 ]; then break; fi
  sleep 0.01
done
limpo=$(agora_ns)
[ -n "$fechou" ] || falha "as janelas não fecharam em 120 s"
figura "x.bandeja.janelas_fechadas" "$(ms_de "$t0" "$fechou")" ms "do minimizar à última janela desmapeada"
figura "x.bandeja.fecha_500" "$(ms_de "$t0" "$limpo")" ms "do minimizar a nenhuma janela e nenhuma marca; meta <= 2000 ms"
para "$AVISORA_PID"
fi

primeiras=()
pisos=()
for _ in $(seq "$VOLTAS"); do
  banco 1
  inicia normal
  tempos=$(espera_janelas "Lembrete" 1 30) || falha "a janela do lembrete não abriu"
  primeiras+=($(( ${tempos% *} / 1000000 - VIRADA / 1000000 )))
  para "$AVISORA_PID"
  # The floor of this figure: one bare window of the same make-up, from the moment
  # its program asks for it to its being mapped; the program has shown a window before
  # (as avisora has its main window).
  "$BIN/bench_janelas_minimas" --mostra --aquecida 1 > "$TMP/piso1.txt" 2>/dev/null &
  piso=$!
  PIDS+=($piso)
  tempos=$(espera_janelas "Piso" 1 30) || falha "o piso não mapeou sua janela"
  inicio=$(awk '/^inicio/ {print $2}' "$TMP/piso1.txt")
  pisos+=($(ms_de "$inicio" "${tempos% *}"))
  para "$piso"
done
mediana() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
figura "piso.x.primeira_janela.mediana" "$(mediana "${pisos[@]}")" ms "uma janela mínima num programa já aquecido, do pedido ao mapeamento, mediana de $VOLTAS (${pisos[*]})"
figura "x.primeira_janela.mediana" "$(mediana "${primeiras[@]}")" ms "da virada do minuto à janela, 1 vencido, mediana de $VOLTAS (${primeiras[*]}); meta <= 100 ms"
