#!/usr/bin/env bash
# Runs one end-to-end script; exit 77 (skipped) where the X tools are missing.
for tool in Xvfb openbox trayer xdotool xwininfo xdpyinfo faketime sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool ausente; teste pulado"; exit 77; }
done
exec bash "$1"
