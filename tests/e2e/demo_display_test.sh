#!/usr/bin/env bash
# The demo's choice of display (scripts/viewer-display): the caller's own display, also
# through sudo, which drops it; never another X server that happens to run on the machine.
set -euo pipefail
script=$(realpath "$(dirname "$0")/../../scripts/viewer-display")
tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
expect() {  # expect NAME EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1"$'\n'"  expected: ${2:-<nothing>}"$'\n'"  got:      ${3:-<nothing>}"
    failures=$((failures + 1))
  fi
}
only_display() { grep '^DISPLAY=' || true; }

# Somebody else's X server: a socket in /tmp/.X11-unix that the caller never named.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 320x200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 60 number <&"$fd"
[[ -S /tmp/.X11-unix/X$number ]] || { echo "FAIL: no X server socket for the test"; exit 1; }

expect "no display of one's own: none, though an X server runs" "" \
  "$(env -u DISPLAY -u SUDO_USER bash "$script" | only_display)"
expect "the caller's own DISPLAY" "DISPLAY=:4711" \
  "$(env -u SUDO_USER DISPLAY=:4711 bash "$script" | only_display)"

# Through sudo: the caller's environment holds the display, sudo's child does not. A copy
# of bash named sudo stands in for it, so that the test needs no sudo and no second user.
cp "$(command -v bash)" "$tmp/sudo"
through_sudo() {  # the caller's environment as arguments to env
  # "; exit" keeps each shell from replacing itself with its last command.
  env -i PATH="$PATH" "$@" bash -c '"$0" -c '\''SUDO_USER=$(id -un) env -u DISPLAY -u XAUTHORITY -u XDG_RUNTIME_DIR bash "$0"; exit $?'\'' "$1"; exit $?' \
    "$tmp/sudo" "$script"
}
expect "through sudo: the caller's display, authority and run-time folder" \
  $'DISPLAY=:4712\nXAUTHORITY=/home/someone/.Xauthority\nXDG_RUNTIME_DIR=/run/user/4242' \
  "$(through_sudo DISPLAY=:4712 XAUTHORITY=/home/someone/.Xauthority XDG_RUNTIME_DIR=/run/user/4242)"
expect "through sudo from a caller without a display: none" "" "$(through_sudo | only_display)"

((failures == 0)) || exit 1
echo "all passed"
