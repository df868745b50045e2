#!/usr/bin/env bash
# Installs what building, running and testing Netkessel needs on Debian 12.
# Idempotent: packages already present are not touched, and apt is not
# called at all when nothing is missing.
set -euo pipefail

packages=(
  # building
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-websockets-dev qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins libgl-dev
  libxcb1-dev
  libgtest-dev libgmock-dev
  # make package: dependencies from the libraries linked, found with file
  dpkg-dev
  file
  # the same text metrics on every machine
  fonts-dejavu-core fonts-liberation
  # independent readers and peers the tests check our files with
  python3-dbfread
  python3-dbf
  sqlite3 libsqlite3-dev
  poppler-utils
  buku
  chromium
  firefox-esr
  desktop-file-utils
  appstream
  # a real X server, screenshots and a keyboard for the program under test
  xvfb xauth imagemagick
  xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
