#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kestu needs.
# This is the only list of them: the Makefile and CI call this script.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git openssl
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6opengl6-dev
  qt6-svg-dev qt6-multimedia-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-httpserver-dev
  # WebP pictures (the sign-in page's promotional panel)
  qt6-image-formats-plugins
  # media back end: Qt Multimedia needs these GStreamer elements to build a player
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # libraries
  libsqlite3-dev qtkeychain-qt6-dev librlottie-dev libqrencode-dev qcoro-qt6-dev
  # remaking the effect sounds (scripts/make_sounds.sh)
  sox libsox-fmt-mp3
  # tests only: decoding QR codes in a test; an X client (xdpyinfo) that knocks on make run's display
  libzbar-dev x11-utils
  # fonts
  fonts-lxgw-wenkai fonts-bebas-neue fonts-roboto-unhinted fonts-noto-cjk
  # colour emoji (the seed-user mark on the Me tab)
  fonts-noto-color-emoji
  # a display for machines without one
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
