#!/usr/bin/env bash
# Runs one test on a private session bus with an unlocked gnome-keyring (a real Secret Service).
set -eu
if [ -z "${QB_INSIDE_DBUS:-}" ]; then
  export QB_INSIDE_DBUS=1
  exec dbus-run-session -- "$0" "$@"
fi
export XDG_DATA_HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
"$@"
status=$?
kill "${GNOME_KEYRING_PID:-0}" 2>/dev/null || true
exit $status
