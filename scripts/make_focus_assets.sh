#!/bin/sh
# Makes the focus timer's own sounds and pictures:
#   assets/audios/tomatoEnd.mp3, restEnd.mp3   the chimes at the end of a focus or rest phase
#   assets/audios/white_noise_*.mp3            ten short loops of shaped noise (sox)
#   assets/icons/white_noise_*.webp            their round pictures (painted with Qt)
# Needs sox with MP3 support and the Qt 6 development files. Run from anywhere.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
audio="$root/assets/audios"
icons="$root/assets/icons"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mp3() { # mp3 NAME sox-effects-input...: renders to a 10 s mono loop with soft ends
    name=$1; shift
    sox -n -r 22050 -c 1 "$tmp/$name.wav" "$@"
    sox "$tmp/$name.wav" -C 64 "$audio/$name.mp3" norm -3 fade q 0.05 0 0.05
}

# Chimes: three rising notes for the end of focus, two falling ones for the end of rest.
sox -n -r 22050 -c 1 "$tmp/a.wav" synth 0.45 pluck E5 fade q 0.005 0.45 0.3
sox -n -r 22050 -c 1 "$tmp/b.wav" synth 0.45 pluck G#5 fade q 0.005 0.45 0.3
sox -n -r 22050 -c 1 "$tmp/c.wav" synth 0.9 pluck B5 fade q 0.005 0.9 0.6
sox "$tmp/a.wav" "$tmp/b.wav" "$tmp/c.wav" -C 96 "$audio/tomatoEnd.mp3" norm -2 reverb 30
sox -n -r 22050 -c 1 "$tmp/d.wav" synth 0.5 pluck A5 fade q 0.005 0.5 0.3
sox -n -r 22050 -c 1 "$tmp/e.wav" synth 1.0 pluck D5 fade q 0.005 1.0 0.7
sox "$tmp/d.wav" "$tmp/e.wav" -C 96 "$audio/restEnd.mp3" norm -2 reverb 30

# Noise loops.
mp3 white_noise_1_rain        synth 10 pinknoise highpass 400 lowpass 6000 tremolo 7 20
mp3 white_noise_2_river       synth 10 brownnoise highpass 150 lowpass 2500 tremolo 0.6 30
mp3 white_noise_4_forest      synth 10 pinknoise lowpass 1200 tremolo 0.2 40
mp3 white_noise_5_bird        synth 10 sine 2800-4200 synth 10 sine amod 4 tremolo 0.5 80 reverb 40
mp3 white_noise_6_far_ocean   synth 10 brownnoise lowpass 900 tremolo 0.1 90
mp3 white_noise_7_fire        synth 10 brownnoise lowpass 700 tremolo 13 60
mp3 white_noise_8_wind        synth 10 pinknoise bandpass 500 300h tremolo 0.15 70
mp3 white_noise_9_big_rain    synth 10 whitenoise lowpass 4000 highpass 200 tremolo 11 15
mp3 white_noise_10_sleep      synth 10 brownnoise lowpass 400 synth 10 sine mix 110 tremolo 0.08 30
mp3 white_noise_11_universe   synth 10 sine 55 tremolo 0.05 60 chorus 0.6 0.9 55 0.4 0.25 2 -t

# Pictures: a small Qt program paints each one and writes it as WebP.
g++ -std=c++17 -fPIC -o "$tmp/pictures" "$root/scripts/focus_pictures.cpp" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/pictures" "$icons"
