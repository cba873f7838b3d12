#!/usr/bin/env bash
# Runs the sync program twice on a session bus of its own with a keyring of its own
# unlocked (gnome-keyring's Secret Service): first with the password on standard input
# (this script's), then without it, which must find it in the keyring.
#   dbus-run-session -- com_cofre.sh PROGRAM SERVER USER
set -u
prog=$1 server=$2 user=$3
home=$(mktemp -d)
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'chave-do-teste' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
keyring=$!
trap 'kill $keyring 2>/dev/null; wait $keyring 2>/dev/null; rm -rf "$home"' EXIT
sleep 1
"$prog" --sincroniza --servidor "$server" --usuario "$user" --senha-stdin || exit $?
"$prog" --sincroniza </dev/null
