#!/usr/bin/env bash
# The set-up's icon step (scripts/fetch_icons.sh) run in a scratch copy of the tree, with npm
# replaced by a stub on PATH: nothing is fetched, installed, or touched in the real tree. Each
# case gives how npm behaves and what the copy holds before, and checks the status, what the
# step said, and that third_party/ holds the icons only when the step succeeded.
#   tests/scripts/test_fetch_icons.sh <source dir>
set -uo pipefail
source_dir=${1:?usage: test_fetch_icons.sh <source dir>}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
marker=node_modules/feather-icons/dist/icons/calendar.svg

# The stub: records that it ran, then behaves as $STUB_NPM says.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/npm" <<'STUB'
#!/usr/bin/env bash
touch "$STUB_CALLED"
prefix=""
logs=""
while [ $# -gt 0 ]; do
  [ "$1" = --prefix ] && { prefix=$2; shift; }
  [ "$1" = --logs-dir ] && { logs=$2; shift; }
  shift
done
# As npm does: a log of the run in the logs folder, named on a failure's last line.
if [ -n "$logs" ]; then
  mkdir -p "$logs"
  echo "the run" >"$logs/debug-0.log"
fi
failed() {
  [ -z "$logs" ] || echo "npm ERR! A complete log of this run can be found in: $logs/debug-0.log" >&2
  exit "$1"
}
case "$STUB_NPM" in
  unreachable)
    echo "npm ERR! code ENOTFOUND" >&2
    echo "npm ERR! request to https://registry.npmjs.org/feather-icons failed, reason: getaddrinfo ENOTFOUND" >&2
    failed 1 ;;
  broken-off)
    mkdir -p "$prefix/node_modules/feather-icons"
    echo "npm ERR! aborted" >&2
    failed 130 ;;
  empty)
    mkdir -p "$prefix/node_modules"
    exit 0 ;;
  installs)
    mkdir -p "$prefix/node_modules/feather-icons/dist/icons"
    echo '<svg/>' >"$prefix/node_modules/feather-icons/dist/icons/calendar.svg"
    exit 0 ;;
esac
STUB
chmod +x "$scratch/bin/npm"

failures=0
cases=0
# case <name> <npm behaviour> <before: none|half-made|complete> <status> <npm runs: yes|no> <icons after: yes|no> <text the step must say>
check() {
  local name=$1 npm=$2 before=$3 want_status=$4 want_called=$5 want_icons=$6 want_text=$7
  local tree="$scratch/$name" status=0
  mkdir -p "$tree/scripts" "$tree/tmp"
  cp "$source_dir/scripts/fetch_icons.sh" "$tree/scripts/"
  case "$before" in
    half-made) mkdir -p "$tree/third_party/npm" ;;
    complete) mkdir -p "$tree/third_party/npm/$(dirname "$marker")" && echo '<svg/>' >"$tree/third_party/npm/$marker" ;;
  esac
  PATH="$scratch/bin:$PATH" STUB_NPM=$npm STUB_CALLED="$tree/npm-called" TMPDIR="$tree/tmp" \
    "$tree/scripts/fetch_icons.sh" >"$tree/out" 2>&1 || status=$?
  local called=no icons=no problems=()
  cases=$((cases + 1))
  [ -e "$tree/npm-called" ] && called=yes
  [ -f "$tree/third_party/npm/$marker" ] && icons=yes
  [ "$status" -eq "$want_status" ] || problems+=("status $status, not $want_status")
  [ "$called" = "$want_called" ] || problems+=("npm ran: $called, not $want_called")
  [ "$icons" = "$want_icons" ] || problems+=("icons in third_party/npm: $icons, not $want_icons")
  compgen -G "$tree/third_party/.npm-partial.*" >/dev/null && problems+=("a partial install was left in third_party/")
  [ -z "$want_text" ] || grep -qF -- "$want_text" "$tree/out" || problems+=("it did not say \"$want_text\"")
  # The log npm's last line names is there to read; a success leaves nothing in the temp folder.
  local named
  named=$(sed -n 's/.*A complete log of this run can be found in: //p' "$tree/out" | tail -n 1)
  [ -z "$named" ] || [ -f "$named" ] || problems+=("npm's log $named is gone")
  [ "$status" -ne 0 ] || [ -z "$(ls -A "$tree/tmp")" ] || problems+=("it left $(ls -A "$tree/tmp" | tr '\n' ' ')in the temp folder")
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "FAIL $name: ${problems[*]}; it said:"
    sed 's/^/    /' "$tree/out"
  else
    echo "PASS $name"
  fi
}

check unreachable_registry  unreachable none      1 yes no  "npm install feather-icons@4 ended with status 1"
check npm_message_shown     unreachable none      1 yes no  "npm ERR! request to https://registry.npmjs.org/feather-icons failed"
check broken_off_install    broken-off  none      1 yes no  "ended with status 130"
check package_without_icons empty       none      1 yes no  "has no $marker"
check half_made_not_trusted unreachable half-made 1 yes no  "Fetching the icons failed"
check half_made_replaced    installs    half-made 0 yes yes ""
check fresh_install         installs    none      0 yes yes ""
check complete_kept         unreachable complete  0 no  yes ""

# The real tree is the caller's: the stub never ran there.
[ ! -e "$source_dir/npm-called" ] || { echo "FAIL the stub ran in the real tree"; failures=$((failures + 1)); }
[ "$cases" -gt 0 ] || { echo "FAIL no case was run"; exit 1; }
echo "The icon step behaved as it should in $((cases - failures)) of $cases cases"
[ "$failures" -eq 0 ]
