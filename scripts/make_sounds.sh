#!/usr/bin/env bash
# Synthesises the app's two sounds into assets/ (they are committed; run this only to change them).
# Needs sox with MP3 support (Debian: sox libsox-fmt-mp3).
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tone() { # file seconds frequency-or-sweep volume
  sox -n -r 44100 -c 1 "$1" synth "$2" sine "$3" sine "$3" remix - fade q 0.01 "$2" 0.05 vol "$4"
}
gap() { sox -n -r 44100 -c 1 "$1" trim 0 "$2"; }

# Alert: three urgent two-note beeps, about 1.4 seconds in all.
tone "$work/hi.wav" 0.16 1175 0.8
tone "$work/lo.wav" 0.16 880 0.8
gap "$work/g1.wav" 0.04
gap "$work/g2.wav" 0.16
sox "$work/hi.wav" "$work/g1.wav" "$work/lo.wav" "$work/g2.wav" \
    "$work/hi.wav" "$work/g1.wav" "$work/lo.wav" "$work/g2.wav" \
    "$work/hi.wav" "$work/g1.wav" "$work/lo.wav" "$work/alert.wav"
sox "$work/alert.wav" -C 128 assets/alert-sound.mp3

# Notification: a soft rising two-note chime that rings out, about 0.9 seconds.
sox -n -r 44100 -c 1 "$work/c1.wav" synth 0.35 pluck 1319 fade q 0.005 0.35 0.2 vol 0.7
sox -n -r 44100 -c 1 "$work/c2.wav" synth 0.55 pluck 1760 fade q 0.005 0.55 0.4 vol 0.7
sox "$work/c1.wav" "$work/c2.wav" "$work/chime.wav" reverb 30
sox "$work/chime.wav" -C 128 assets/notification-sound.mp3
