#!/bin/sh
# Makes the pictures of the Me tab's QQ and WeChat group dialogs:
#   assets/icons/ic_qq_group.jpg, ic_wechat_group.png   a sample QR code on a card (no real group)
# Needs the Qt 6 and libqrencode development files. Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC -o "$tmp/pictures" "$root/scripts/group_pictures.cpp" \
    $(pkg-config --cflags --libs Qt6Gui libqrencode)
QT_QPA_PLATFORM=offscreen "$tmp/pictures" "$root/assets/icons"
