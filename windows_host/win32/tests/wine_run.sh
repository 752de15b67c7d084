#!/usr/bin/env bash
# Runs a cross-built Windows program under Debian's 64-bit wine loader, in a throwaway wine
# prefix on a private X display (Xvfb). CTest uses it as the cross-compiling emulator:
#   wine_run.sh PROGRAM.exe [ARGUMENT]...   run the program, exit with its exit code
# and, once per test run, through the fixture tests:
#   wine_run.sh --start                     make a new prefix and start its X display and server
#   wine_run.sh --stop                      end both and remove the prefix
# QB_WINE_DIR names the folder for the prefix and its state (made by --start). Wine keeps its
# server's socket and lock in a folder of its own under TMPDIR: --start makes a short one in the
# temp folder for it (a socket's path must stay short), names it in QB_WINE_DIR, and --stop
# removes it with the prefix, so a run leaves nothing in the temp folder.
set -euo pipefail

dir=${QB_WINE_DIR:?QB_WINE_DIR must name the folder for the wine prefix}
loader=${QB_WINE_LOADER:-/usr/lib/wine/wine64}
server=${QB_WINESERVER:-/usr/lib/wine/wineserver64}

export WINEPREFIX="$dir/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer is offered, and no menu entries, desktop files or file types are
# written for the desktop (winemenubuilder).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine and what it starts write only inside the throwaway folder: a home of its own and the
# per-user folders the desktop's rules name (XDG_*), never the caller's.
export HOME="$dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
  XDG_STATE_HOME="$HOME/.local/state"
# The temp folder wine's server was started with, made by --start in the caller's temp folder.
caller_tmp=${TMPDIR:-/tmp}
if [ -s "$dir/tmpdir" ]; then
  export TMPDIR="$(cat "$dir/tmpdir")"
fi
# Without a UTF-8 locale wine cannot hand non-ASCII arguments to the program.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    sleep 0.2
  done
}

stop() {
  if [ -d "$WINEPREFIX" ]; then
    # Ended, and waited for: it removes its socket as it goes.
    "$server" -k >/dev/null 2>&1 || true
    "$server" -w >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
  fi
  if [ -s "$dir/tmpdir" ]; then
    case "$(cat "$dir/tmpdir")" in
      */quillbury-wine-*) rm -rf "$(cat "$dir/tmpdir")" ;;
    esac
  fi
  rm -rf "$dir"
}

display_ready() { [ -s "$dir/display" ]; }

start() {
  stop
  mkdir -p "$dir" "$HOME"
  mktemp -d "$caller_tmp/quillbury-wine-XXXXXX" >"$dir/tmpdir"
  export TMPDIR="$(cat "$dir/tmpdir")"
  for tool in "$loader" "$server"; do
    [ -x "$tool" ] || { echo "wine_run.sh: $tool is missing (packages wine and wine64)" >&2; exit 1; }
  done
  command -v Xvfb >/dev/null || { echo "wine_run.sh: Xvfb is missing (package xvfb)" >&2; exit 1; }

  # Xvfb picks a free display itself and writes its number on descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  if ! wait_for 120 display_ready; then
    echo "wine_run.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$dir/display")"

  # A server that stays for the whole run keeps wine's own services running between tests.
  mkdir -p "$WINEPREFIX"
  "$server" -p </dev/null >"$dir/wineserver.log" 2>&1
  if ! "$loader" wineboot --init </dev/null >"$dir/wineboot.log" 2>&1; then
    echo "wine_run.sh: the wine prefix could not be made:" >&2
    cat "$dir/wineboot.log" >&2
    exit 1
  fi
  echo "wine prefix $WINEPREFIX ready on display $DISPLAY"
}

case "${1:-}" in
  --start) start ;;
  --stop) stop ;;
  "") echo "usage: wine_run.sh PROGRAM [ARGUMENT]... | --start | --stop" >&2; exit 2 ;;
  *)
    if ! display_ready || [ ! -d "$WINEPREFIX" ]; then
      echo "wine_run.sh: no wine prefix; run it with --start first" >&2
      exit 1
    fi
    export DISPLAY=":$(head -n1 "$dir/display")"
    exec "$loader" "$@"
    ;;
esac
