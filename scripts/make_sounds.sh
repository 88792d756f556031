#!/usr/bin/env bash
# Makes the short effect sounds under assets/audios/ with sox (needs sox and libsox-fmt-mp3).
# The files are committed; run this only to remake them.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/audios"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A task done: two rising bell tones, C6 then G6, each decaying.
sox -n -r 44100 -c 1 "$tmp/a.wav" synth 0.12 sine 1046.5 sine 2093 remix - fade q 0.005 0.12 0.08 gain -9
sox -n -r 44100 -c 1 "$tmp/b.wav" synth 0.38 sine 1568 sine 3136 remix - fade q 0.005 0.38 0.34 gain -9
sox "$tmp/a.wav" "$tmp/b.wav" -C 128 "$out/thingsFinish.mp3"
