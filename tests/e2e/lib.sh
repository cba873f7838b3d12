# Shared pieces of the end-to-end tests: a real X server (Xvfb), a window manager
# (openbox), a tray host (trayer), a null PulseAudio sink, and the real programs.
# Every test gets its own temporary alias database and registry file.
set -uo pipefail

: "${AVISORA_BIN:?AVISORA_BIN must name the folder of the built programs}"
: "${E2E_SHOTS:?E2E_SHOTS must name the screenshot folder}"
mkdir -p "$E2E_SHOTS"

E2E_TMP=$(mktemp -d /tmp/avisora-e2e.XXXXXX)
export AVISORA_DB="$E2E_TMP/avisora.db"
export AVISORA_REGISTRY="$E2E_TMP/registry.json"
export XDG_RUNTIME_DIR="$E2E_TMP/run"
export XDG_CONFIG_HOME="$E2E_TMP/config"
export HOME="$E2E_TMP/home"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
export LANG=C.UTF-8
E2E_PIDS=()
LAST_SHOT=""

log() { printf '[e2e] %s\n' "$*"; }

window_list() {
  xdotool search --onlyvisible --name '.*' 2>/dev/null | while read -r w; do
    printf '  %s "%s"\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"
  done
}

fail() {
  log "FALHOU: $*"
  log "janelas na tela:"
  window_list
  [ -n "$LAST_SHOT" ] && log "última captura: $LAST_SHOT"
  shot_screen "falha-$(date +%s)"
  exit 1
}

# The faketime wrapper keeps a semaphore and a shared-memory file named after its own
# pid in /dev/shm and removes them only when it ends on its own; one killed leaves them,
# and a later wrapper that gets the same pid then refuses to start ("sem_open: File
# exists"). Those of wrappers no longer running are stale; the test removes those of
# the wrappers it killed itself (not yet reaped, they still answer kill -0).
stale_faketime_files() {
  local f pid
  for f in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$f" ] || continue
    pid=${f##*_}
    kill -0 "$pid" 2>/dev/null || rm -f "$f"
  done
}
stale_faketime_files

cleanup() {
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 0.3
  for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"; done
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

start_x() {
  # Xvfb picks a free display itself and writes its number once it accepts clients:
  # choosing a number here races with other tests' servers starting or going away.
  local numfile="$E2E_TMP/display" n
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 100); do
    n=$(head -n1 "$numfile" 2>/dev/null)
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || fail "Xvfb não iniciou"
  export DISPLAY=":$n"
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb não iniciou"
  openbox >/dev/null 2>&1 &
  OPENBOX_PID=$!
  E2E_PIDS+=($OPENBOX_PID)
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 --transparent false >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  sleep 1
}

# A null sink, so the alarm has somewhere to play; absent where PulseAudio cannot run.
PULSE_OK=0
start_pulse() {
  command -v pulseaudio >/dev/null || return 0
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=nulo" --load="module-native-protocol-unix" \
    --load="module-always-sink" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 30); do pactl info >/dev/null 2>&1 && { PULSE_OK=1; break; }; sleep 0.2; done
  [ "$PULSE_OK" = 1 ] && pactl set-default-sink nulo >/dev/null 2>&1
  return 0
}

# wait_window NAME [SECONDS]: prints the id of a visible window with that exact title.
wait_window() {
  local name=$1 secs=${2:-15} w
  for _ in $(seq $((secs * 10))); do
    w=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

shot_window() { # shot_window ID NAME
  LAST_SHOT="$E2E_SHOTS/$2.png"
  import -window "$1" "$LAST_SHOT" >/dev/null 2>&1 || xwd -id "$1" -silent > "${LAST_SHOT%.png}.xwd"
}

shot_screen() {
  LAST_SHOT="$E2E_SHOTS/$1.png"
  import -window root "$LAST_SHOT" >/dev/null 2>&1
}

sql() { sqlite3 -cmd ".timeout 5000" "$AVISORA_DB" "$@"; }

install_alias() { "$AVISORA_BIN/avisora_instala" >/dev/null || fail "avisora_instala falhou"; }

# win_xy ID: sets X and Y to the absolute upper-left corner of the window's client area.
win_xy() {
  local info
  info=$(xwininfo -id "$1")
  X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

key() { # key WINDOW KEYS...
  local w=$1; shift
  xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w" >/dev/null 2>&1
  xdotool key --window "$w" --clearmodifiers "$@"
}

# close_window ID: the window manager's close (Alt+F4 through the real keyboard).
close_window() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
}
