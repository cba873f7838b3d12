#!/usr/bin/env bash
# Installs the Debian packages Avisora needs to build, run and test, when missing.
#   tools/deps.sh [--test | --windows]
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-translations-l10n libxcb1-dev
  libsqlite3-dev sqlite3 libical-dev libsecret-1-dev
  fonts-liberation
)
# The Windows build (tools/windows.sh): the cross compiler, Wine to run its programs
# and tests, NSIS for the installer, Wine's own copies of the raster fonts Windows ships
# ("MS Sans Serif" among them), so that the windows are laid out under Wine with the
# fonts a Windows PC has, and an X server for the test that lays them out with the
# Windows platform. The test set includes it, as CI runs both.
windows=(g++-mingw-w64-x86-64-posix wine64 nsis ninja-build fonts-wine xvfb xauth)
case "${1:-}" in
  --test)
    packages+=(xvfb xauth openbox trayer xdotool faketime x11-utils x11-apps pulseaudio pulseaudio-utils clang libclang-rt-14-dev imagemagick python3 python3-icalendar python3-dateutil desktop-file-utils lintian dbus-daemon at-spi2-core python3-pyatspi weston xwayland qt6-wayland python3-dbus python3-gi x11-session-utils x11-xserver-utils)
    # The sync's tests and benchmark: real CalDAV servers, a third client, a reference
    # sync client, and openssl for a self-signed certificate.
    packages+=(radicale xandikos python3-caldav vdirsyncer curl openssl gnome-keyring)
    packages+=("${windows[@]}") ;;
  --windows)
    packages+=("${windows[@]}") ;;
esac
# One query for the whole list: what it does not report as installed is missing.
# dpkg-query exits non-zero when it knows none of a name (a package never installed,
# as on a new machine): that is an answer here, not a failure.
installed=$( (dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true) | awk '/install ok installed$/ {print $1}')
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Instalando pacotes: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
