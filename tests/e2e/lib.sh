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
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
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

# start_x [sem-bandeja]: the X session; with "sem-bandeja", without the tray host.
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
  if [ "${1:-}" != sem-bandeja ]; then
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 --transparent false >/dev/null 2>&1 &
    E2E_PIDS+=($!)
  fi
  sleep 1
}

# wm_state ID: the window's ICCCM state as the window manager set it (Normal, Iconic,
# Withdrawn), empty when it has none.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}'; }

# any_window NAME: the id of a window with that exact title, mapped or not.
any_window() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }

# frame_xy ID: sets X and Y to the top-left corner of the window manager's frame of
# the window (the client's corner less the frame extents the manager publishes).
frame_xy() {
  local ext left top
  win_xy "$1"
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
  left=$(cut -d, -f1 <<<"$ext" | tr -d ' ')
  top=$(cut -d, -f3 <<<"$ext" | tr -d ' ')
  X=$((X - ${left:-0}))
  Y=$((Y - ${top:-0}))
}

# A session bus of the test's own (dbus-daemon); DBUS_SESSION_BUS_ADDRESS names it.
start_session_bus() {
  command -v dbus-daemon >/dev/null || { log "dbus-daemon ausente; pulado"; exit 77; }
  local addr="$E2E_TMP/bus-address"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$addr" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 50); do [ -s "$addr" ] && break; sleep 0.1; done
  [ -s "$addr" ] || fail "dbus-daemon não iniciou"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addr")
  export DBUS_SESSION_BUS_ADDRESS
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

# start_avisora_at "YYYY-MM-DD HH:MM:SS" [ARGS...]: avisora itself (no wrapper process
# between, so signals and its exit code are its own) under libfaketime, its clock
# starting at that time; AVISORA_PID is its pid.
start_avisora_at() {
  local when=$1 lib
  shift
  lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
  [ -n "$lib" ] || { log "libfaketime ausente; pulado"; exit 77; }
  FAKETIME="@$when" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib${LD_PRELOAD:+:$LD_PRELOAD}" \
    "$AVISORA_BIN/avisora" "$@" &
  AVISORA_PID=$!
  E2E_PIDS+=($AVISORA_PID)
}

# wait_exit PID [SECONDS]: waits for a child of this shell to end; sets EXIT_CODE (empty
# when it did not end in time).
wait_exit() {
  local pid=$1 secs=${2:-15}
  EXIT_CODE=""
  for _ in $(seq $((secs * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; EXIT_CODE=$?; return 0; }
    sleep 0.1
  done
  return 1
}

# start_weston: a Wayland session instead of the X one: weston on its headless back
# end (pixman, so it can take screenshots) with XWayland; sets WAYLAND_DISPLAY and
# the DISPLAY of its XWayland. Skipped (77) where weston is missing.
start_weston() {
  local log="$E2E_TMP/weston.log" n=""
  command -v weston >/dev/null && command -v Xwayland >/dev/null || { log "weston ou Xwayland ausente; pulado"; exit 77; }
  # XWayland's sockets live here; Xvfb makes the folder itself, weston does not.
  mkdir -p /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix 2>/dev/null
  export WAYLAND_DISPLAY="avisora-e2e-$$"
  weston --backend=headless-backend.so --use-pixman --xwayland --debug --idle-time=0 \
    --socket="$WAYLAND_DISPLAY" --width=1024 --height=768 >"$log" 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 150); do
    n=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$n" ] && break
    sleep 0.1
  done
  [ -n "$n" ] || { cat "$log"; fail "o weston não iniciou o XWayland"; }
  export DISPLAY=$n
  xdpyinfo >/dev/null 2>&1 || fail "o XWayland do weston não responde"
  sleep 1 # the shell's panel and background
}

# shot_weston NAME: the whole Wayland screen, as the compositor composes it.
shot_weston() {
  local dir="$E2E_TMP/shot.$$" f
  mkdir -p "$dir"
  (cd "$dir" && timeout 20 weston-screenshooter >/dev/null 2>&1)
  f=$(ls "$dir"/*.png 2>/dev/null | head -1)
  [ -n "$f" ] && mv "$f" "$E2E_SHOTS/$1.png" && LAST_SHOT="$E2E_SHOTS/$1.png"
  rm -rf "$dir"
}
