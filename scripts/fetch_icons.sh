#!/usr/bin/env bash
# Fetches the Feather icons (npm package feather-icons, MIT), which the build draws through Qt
# Svg, into third_party/npm/. Safe to run again: a complete copy is kept as it is.
# The package is installed into a folder of its own beside third_party/npm/ and put in place
# only once it is whole, so a failed or broken-off fetch leaves nothing that a later run would
# take for the icons. A failure says so, with npm's own message.
set -euo pipefail
cd "$(dirname "$0")/.."

target=third_party/npm
marker=node_modules/feather-icons/dist/icons/calendar.svg
[ -f "$target/$marker" ] && exit 0

if ! command -v npm >/dev/null 2>&1; then
  echo "Fetching the icons failed: npm is not installed (scripts/setup.sh installs it)." >&2
  exit 1
fi
mkdir -p third_party
stage=$(mktemp -d third_party/.npm-partial.XXXXXX)
chmod 755 "$stage"
# npm's output and its own logs go to a folder that a failure keeps (npm's last line names its
# log there) and a success removes; its cache to a throwaway one, not to the caller's ~/.npm.
kept=$(mktemp -d "${TMPDIR:-/tmp}/quillbury-npm.XXXXXX")
log="$kept/output.log"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillbury-npm-cache.XXXXXX")
trap 'rm -rf "$stage" "$scratch"' EXIT
echo "Fetching the icon package feather-icons from the npm registry (when the registry cannot be reached, npm tries again for about a minute before it gives up)..."
status=0
npm install --no-audit --no-fund --no-update-notifier --cache "$scratch/cache" --logs-dir "$kept/logs" \
  --prefix "$stage" feather-icons@4 >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "Fetching the icons failed: npm install feather-icons@4 ended with status $status. npm said:" >&2
  tail -n 40 "$log" >&2
  echo "(npm's whole output: $log; its own log: $kept/logs/)" >&2
  exit 1
fi
if [ ! -f "$stage/$marker" ]; then
  echo "Fetching the icons failed: npm ended well, but the package it installed has no $marker. npm said:" >&2
  tail -n 40 "$log" >&2
  echo "(npm's whole output: $log; its own log: $kept/logs/)" >&2
  exit 1
fi
rm -rf "$target"
mv "$stage" "$target"
rm -rf "$kept"
