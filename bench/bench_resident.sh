#!/usr/bin/env bash
# avisora resident in a real X session with a tray host (Xvfb, openbox, trayer, and a
# null PulseAudio sink where PulseAudio is installed):
#   - time from exec to its icon in the tray: trayer's panel window is polled with
#     xwininfo until a window more than it had appears in its tree (median of 5 starts,
#     and the first, cold one);
#   - resident memory 20 s after start: Rss and Pss of smaps_rollup of the process and
#     its children;
#   - with --ocioso (or AVISORA_BENCH_OCIOSO=1), over the idle minute that follows the
#     first minute: voluntary context switches of all its threads (each thread that
#     woke is listed by name) and CPU time. This one takes two minutes.
#
#   bench/bench_resident.sh [--ocioso]      (AVISORA_BIN: folder of the programs,
#                                            by default build/bin beside this folder)
#
# AVISORA_BENCH_PROGRAMA names another program of that folder to measure the same way,
# with its figures named after it: bench_bandeja_minima, the smallest Qt program with a
# tray icon, is the floor that any Qt Widgets program stands on here. AVISORA_BENCH_ARGS
# are its arguments ("minimize": started as the session's autostart entry starts it).
# AVISORA_BENCH_SINCRONIA=1 measures avisora with a calendar server set up: a radicale
# on 127.0.0.1 with 20 reminders synced, the password in a keyring of the run's own
# (gnome-keyring on a session bus of its own), so the resident loads the sync module
# (Qt Network, TLS, libsecret) and syncs at start.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
BIN=${AVISORA_BIN:-$here/../build/bin}
OCIOSO=${AVISORA_BENCH_OCIOSO:-0}
[ "${1:-}" = "--ocioso" ] && OCIOSO=1
STARTS=${AVISORA_BENCH_STARTS:-5}

figura() {
  local nome=$1
  [ "$PROGRAMA" = avisora ] || nome=${nome/residente./$PROGRAMA.}
  printf '%-46s %12.3f %-6s %s\n' "$nome" "$2" "$3" "${4:-}"
}
div() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
falha() { echo "bench_resident: $*" >&2; exit 1; }

for tool in Xvfb openbox trayer xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "bench_resident: $tool ausente; pulado" >&2; exit 0; }
done
PROGRAMA=${AVISORA_BENCH_PROGRAMA:-avisora}
[ -x "$BIN/$PROGRAMA" ] || falha "não há $BIN/$PROGRAMA"

TMP=$(mktemp -d /tmp/avisora-bench-res.XXXXXX)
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
  rm -rf "$TMP"
}
trap cleanup EXIT

for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || falha "Xvfb não iniciou"
openbox >/dev/null 2>&1 &
PIDS+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 --transparent false >/dev/null 2>&1 &
PIDS+=($!)
if command -v pulseaudio >/dev/null && [ "${AVISORA_BENCH_PULSE:-1}" = 1 ]; then
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=nulo" --load="module-native-protocol-unix" \
    --load="module-always-sink" >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 30); do pactl info >/dev/null 2>&1 && break; sleep 0.2; done
fi
panel=""
for _ in $(seq 50); do
  panel=$(xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')
  [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || falha "o painel do trayer não apareceu"
janelas_da_bandeja() { xwininfo -tree -id "$panel" 2>/dev/null | grep -c '^ *0x'; }
base=$(janelas_da_bandeja)

if [ "$PROGRAMA" = avisora ]; then
  "$BIN/avisora_instala" >/dev/null || falha "avisora_instala falhou"
fi
if [ "${AVISORA_BENCH_SINCRONIA:-0}" = 1 ]; then
  for tool in dbus-daemon gnome-keyring-daemon sqlite3; do
    command -v "$tool" >/dev/null || falha "$tool ausente"
  done
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$TMP/bus" >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 50); do [ -s "$TMP/bus" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$TMP/bus")
  printf 'chave' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
  PIDS+=($!)
  porta=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir -p "$TMP/radicale"
  printf 'ana:senha\n' >"$TMP/radicale/usuarios"
  printf '[server]\nhosts = 127.0.0.1:%s\n[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\n[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = %s\n[web]\ntype = none\n' \
    "$porta" "$TMP/radicale/usuarios" "$TMP/radicale/colecoes" >"$TMP/radicale/conf"
  /usr/bin/python3 -m radicale --config "$TMP/radicale/conf" >/dev/null 2>&1 &
  PIDS+=($!)
  sleep 2
  for n in $(seq 20); do
    sqlite3 "$AVISORA_DB" "INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES ('2030-01-$(printf %02d "$n")', '08:00:00.000', 'Lembrete $n', 1, 0)"
  done
  printf 'senha\n' | "$BIN/avisora" --sincroniza --servidor "http://127.0.0.1:$porta/" --usuario ana --senha-stdin >/dev/null \
    || falha "a primeira sincronização falhou"
fi
agora_ns() { date +%s%N; }

tempos=()
pid=""
t0=0
for i in $(seq "$STARTS"); do
  t0=$(agora_ns)
  "$BIN/$PROGRAMA" ${AVISORA_BENCH_ARGS:-} &
  pid=$!
  PIDS+=($pid)
  ok=0
  while [ $(( ($(agora_ns) - t0) / 1000000 )) -lt 15000 ]; do
    if [ "$(janelas_da_bandeja)" -gt "$base" ]; then ok=1; break; fi
  done
  t1=$(agora_ns)
  [ $ok = 1 ] || falha "o ícone não apareceu na bandeja em 15 s"
  tempos+=($(( (t1 - t0) / 1000 )))
  if [ "$i" -lt "$STARTS" ]; then
    kill "$pid"; wait "$pid" 2>/dev/null
    for _ in $(seq 100); do [ "$(janelas_da_bandeja)" -le "$base" ] && break; sleep 0.05; done
  fi
done
mediana=$(printf '%s\n' "${tempos[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
figura "residente.ate_o_icone" "$(div "$mediana" 1000)" ms "mediana de $STARTS partidas; meta <= 265 ms"
figura "residente.ate_o_icone.primeira" "$(div "${tempos[0]}" 1000)" ms "a primeira partida (fria)"

# Voluntary context switches of each thread (tid name count) and CPU ticks.
amostra() {
  for t in /proc/$pid/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' < "$t/comm")" "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# despertares A B: the switches from sample A to sample B, in total and by thread.
despertares() {
  total=0
  linhas=""
  while read -r tid nome n; do
    antes=$(awk -v t="$tid" '$1 == t {print $3}' <<<"$1")
    d=$(( n - ${antes:-0} ))
    total=$((total + d))
    [ "$d" -gt 0 ] && linhas+="$nome:$d "
  done <<<"$2"
}
# Right after the icon of the last start: the first minute's sample.
a0=$(amostra)

# The process and its children, recursively.
arvore() { local p=$1; echo "$p"; for c in $(pgrep -P "$p"); do arvore "$c"; done; }
campo_smaps() { # campo_smaps FIELD PID...: the sum, in KiB
  local total=0 v
  for p in "$@"; do
    v=$(awk -v f="$1:" '$1 == f {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

while [ $(( ($(agora_ns) - t0) / 1000000 )) -lt 20000 ]; do sleep 0.2; done
kill -0 "$pid" 2>/dev/null || falha "$PROGRAMA terminou antes dos 20 s"
procs=$(arvore "$pid")
rss=$(campo_smaps Rss $procs)
pss=$(campo_smaps Pss $procs)
sujo=$(campo_smaps Private_Dirty $procs)
figura "residente.memoria_Rss_20s" "$(div "$rss" 1024)" MiB "smaps_rollup, processo e filhos; meta <= 30 MiB"
figura "residente.memoria_Pss_20s" "$(div "$pss" 1024)" MiB "a parte própria, bibliotecas partilhadas divididas"
figura "residente.memoria_Private_Dirty_20s" "$(div "$sujo" 1024)" MiB "só deste processo: heap, pilhas, dados"
# Where the resident memory lies: the largest mappings by Rss.
maiores=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {nome = ($6 == "" ? "[anônimo]" : $6)} $1 == "Rss:" {rss[nome] += $2}
  END {for (n in rss) printf "%d %s\n", rss[n], n}' "/proc/$pid/smaps" | sort -rn | head -8 |
  awk '{sub(".*/", "", $2); printf "%s%s %.1f", sep, $2, $1 / 1024; sep = ", "}')
echo "# maiores mapeamentos (MiB de Rss): $maiores"
figura "residente.threads" "$(ls /proc/$pid/task | wc -l)" "" "$(for t in /proc/$pid/task/*; do cat "$t/comm"; done | sort | uniq -c | awk '{printf "%s%s×%s", sep, $2, $1; sep=", "}')"

[ "$OCIOSO" = 1 ] || exit 0

while [ $(( ($(agora_ns) - t0) / 1000000 )) -lt 61000 ]; do sleep 0.5; done
a=$(amostra); ca=$(cpu_ticks)
despertares "$a0" "$a"
figura "residente.despertares_1o_minuto" "$total" "" "do ícone aos 61 s: a partida, a 1ª checagem"
echo "# threads que acordaram no 1º minuto: ${linhas:-nenhuma}"
sleep 60
b=$(amostra); cb=$(cpu_ticks)
hz=$(getconf CLK_TCK)
despertares "$a" "$b"
figura "residente.despertares_por_minuto" "$total" "" "trocas de contexto voluntárias, todas as threads, do 2º minuto; meta <= 4"
figura "residente.cpu_por_minuto" "$(div $(( (cb - ca) * 1000 )) "$hz")" ms "utime+stime no mesmo minuto"
echo "# threads que acordaram no 2º minuto: ${linhas:-nenhuma}"
