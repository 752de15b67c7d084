#!/usr/bin/env bash
# Installs what a fresh Debian bookworm machine lacks for one command of scripts/quillbury:
#   scripts/setup.sh run    building and running the app and the sample backend (the default)
#   scripts/setup.sh test   that, and what the tests, the fuzz run and the Windows side need
# Safe to run again: it only installs what is missing. A step that fails says which, with the
# tool's own message.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-run}" in
  run | test) command=${1:-run} ;;
  *)
    echo "usage: scripts/setup.sh run | test" >&2
    exit 2
    ;;
esac

# Building and running. The fonts are the app's typefaces (Inter, Noto for the scripts and
# emoji the data may hold, Nimbus Sans of fonts-urw-base35 for the PDFs);
# gstreamer1.0-plugins-good carries the MP3 decoder (mpg123audiodec) and parser that Qt
# Multimedia plays the app's sounds with; rsvg-convert (librsvg2-bin) renders the icon and logo.
# libexpat1-dev: the XLSX reader parses sheets and shared strings with expat, in well under half
# the time QXmlStreamReader takes (bench_users_import).
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
  qt6-svg-dev qt6-multimedia-dev qt6-positioning-dev qt6-httpserver-dev
  qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev libquazip1-qt6-dev libexpat1-dev qtkeychain-qt6-dev libqrencode-dev
  fonts-inter fonts-noto-core fonts-noto-color-emoji fonts-urw-base35
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  librsvg2-bin
)
# Testing: the benchmarks (built with the tests), zbar to read painted QR codes back,
# poppler-utils (pdfinfo, pdftotext) to read written PDFs back, unzip to open written ZIP
# archives as a user's extractor does, a private session bus with a real keyring for the secure
# store's test, clang with its libFuzzer runtime for the fuzz run, and for the Windows side the
# MinGW-w64 cross-compiler, googletest, icotool (icoutils) for its icon, and wine on a private
# X display (Xvfb).
test_packages=(
  libbenchmark-dev libzbar-dev poppler-utils unzip
  dbus dbus-x11 gnome-keyring libsecret-tools
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 googletest icoutils wine wine64 xvfb xauth
)

packages=("${run_packages[@]}")
[ "$command" = test ] && packages+=("${test_packages[@]}")
# Node.js (with npm) may already come from elsewhere; only then is Debian's left out.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  if ! $SUDO apt-get update -qq; then
    echo "Installing the packages failed: apt-get update did not succeed (its message is above). Nothing was installed." >&2
    exit 1
  fi
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "Installing the packages failed: apt-get install did not succeed (its message is above) for: ${missing[*]}" >&2
    exit 1
  fi
fi

# Its own status, so that scripts/quillbury can name the step that failed.
./scripts/fetch_icons.sh || exit 3
