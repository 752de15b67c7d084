#!/usr/bin/env bash
# Installs what a fresh Debian bookworm machine lacks to build, run and test Quillbury.
# Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# gstreamer1.0-plugins-good carries the MP3 decoder (mpg123audiodec) and parser that Qt
# Multimedia plays the app's sounds with; sox with MP3 support makes those sounds
# (scripts/make_sounds.sh). poppler-utils (pdfinfo, pdftotext) reads written PDFs back in tests, and
# unzip opens written ZIP archives as a user's extractor does.
# libexpat1-dev: the XLSX reader parses sheets and shared strings with expat, in well under half
# the time QXmlStreamReader takes (bench_users_import).
packages=(
  build-essential cmake ninja-build pkg-config git libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
  qt6-svg-dev qt6-multimedia-dev qt6-positioning-dev qt6-httpserver-dev
  qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev nlohmann-json3-dev libsimdjson-dev libquazip1-qt6-dev libexpat1-dev qtkeychain-qt6-dev libqrencode-dev
  libzbar-dev
  fonts-inter fonts-noto-core fonts-noto-color-emoji
  fonts-urw-base35
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  sox libsox-fmt-mp3
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  librsvg2-bin icoutils
  g++-mingw-w64-x86-64 googletest wine wine64
  poppler-utils unzip
)

missing=()
# Node.js (with npm) may already come from elsewhere; only then is Debian's left out.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Feather icons (MIT), drawn through Qt Svg.
if [ ! -f third_party/npm/node_modules/feather-icons/dist/icons/calendar.svg ]; then
  mkdir -p third_party/npm
  npm install --silent --no-audit --no-fund --prefix third_party/npm feather-icons@4 >/dev/null
fi
