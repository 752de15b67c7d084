#!/usr/bin/env bash
# Runs one test on a private session bus with an unlocked gnome-keyring (a real Secret Service).
set -u
if [ -z "${QB_INSIDE_DBUS:-}" ]; then
  export QB_INSIDE_DBUS=1
  exec dbus-run-session -- "$0" "$@"
fi
export XDG_DATA_HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
# The login keyring is created and unlocked with a throw-away password: an empty one leaves it
# locked, and a locked keyring waits for a prompt that cannot show here. The daemon leaves
# together with the private bus.
if ! printf 'quillbury-test' | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null; then
  echo "run_with_dbus.sh: gnome-keyring-daemon could not start" >&2
  exit 1
fi
"$@"
status=$?
rm -rf "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
exit $status
