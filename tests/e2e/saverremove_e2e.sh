#!/usr/bin/env bash
# saverremove on a virtual X display, driven with xdotool: OK (Enter or a click) removes
# exactly the saver's files and its uninstall entry; Cancel, Esc, the close box, a name
# that is no plain file name, a wrong number of arguments and an uninstaller started from
# elsewhere than a saver folder remove nothing.
# Usage: saverremove_e2e.sh SAVERREMOVE CLOSE-WINDOW-HELPER
set -euo pipefail

if [[ "${1:-}" != --on-display ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$@"
fi
shift
saverremove=$(realpath "$1")
close_window=$(realpath "$2")
# The sanitizer build: the libraries' caches that live until the end are no leaks of ours.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

uninstall=data/slidesaver/registry/HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh scene in $scene: the uninstaller linked into a saver folder, the saver's files,
# its neighbours, and uninstall entries for it and another saver.
new_scene() {
  scene=$work/$1
  mkdir -p "$scene/savers/Demo.old" "$scene/$uninstall/Demo/Sub" "$scene/$uninstall/Other"
  ln -s "$saverremove" "$scene/savers/saverremove"
  for f in Demo.scr Demo.epc Demo.epi Demo.mp3 Demo demo.TXT DemoX.scr .Demo.txt Other.scr Demo.old/Demo.scr; do
    echo "$f" >"$scene/savers/$f"
  done
  echo "Demo" >"$scene/$uninstall/Demo/DisplayName"
  echo "1" >"$scene/$uninstall/Demo/Sub/NoModify"
  echo "Other" >"$scene/$uninstall/Other/DisplayName"
  echo "outside" >"$scene/Demo.scr"
}

listing() { (cd "$scene" && find . -mindepth 1 -printf '%P %y\n' | sort); }

# Starts the uninstaller with the given arguments, waits for its window, does the action
# and checks that it ends with exit code 0. $program is how it is started: by default the
# link in the saver folder.
run_with() {
  local action=$1
  shift
  XDG_DATA_HOME=$scene/data "${program:-$scene/savers/saverremove}" "$@" &
  local pid=$!
  local window
  if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fennowick$' | head -n 1); then
    fail "$action: no window"
    kill "$pid" 2>/dev/null || true
    return
  fi
  xdotool windowfocus --sync "$window"
  case $action in
    enter) xdotool key Return ;;
    click-ok) xdotool mousemove --window "$window" 121 104 click 1 ;;
    click-cancel) xdotool mousemove --window "$window" 205 104 click 1 ;;
    escape) xdotool key Escape ;;
    tab-enter) xdotool key Tab Return ;;  # Enter presses the focused button: Cancel
    close-box) "$close_window" "$window" ;;
  esac
  local status=0
  timeout 20 tail --pid="$pid" -f /dev/null || fail "$action $*: still running"
  wait "$pid" || status=$?
  [[ $status == 0 ]] || fail "$action $*: exit code $status"
}

expect_listing() {
  local what=$1 expected=$2
  local actual
  actual=$(listing)
  if [[ "$actual" != "$expected" ]]; then
    fail "$what"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
  fi
}

# The window: caption, application title, client size, centred on the 1024 x 768 screen.
new_scene layout
XDG_DATA_HOME=$scene/data "$scene/savers/saverremove" Demo &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fennowick$' | head -n 1)
geometry=$(xwininfo -id "$window")
grep -q 'Width: 252$' <<<"$geometry" && grep -q 'Height: 123$' <<<"$geometry" || fail "client size: $geometry"
grep -q 'Absolute upper-left X:  386$' <<<"$geometry" && grep -q 'Absolute upper-left Y:  322$' <<<"$geometry" ||
  fail "not centred: $geometry"
xprop -id "$window" WM_ICON_NAME | grep -q '"Uninstall Screen Saver"' || fail "application title"
"$close_window" "$window"
wait "$pid" || fail "layout: exit code $?"

# OK removes the saver's files (any case of the letters, with or without an extension)
# and its entry with the keys beneath it; nothing else. A read-only file stays.
for action in enter click-ok; do
  new_scene "$action"
  chmod 444 "$scene/savers/Demo.mp3"
  before=$(listing)
  expected=$(grep -vE "^savers/(Demo|Demo\.(scr|epc|epi)|demo\.TXT) f$|^$uninstall/Demo(/| )" <<<"$before")
  [[ "$expected" != "$before" ]] || fail "the scene has nothing to remove"
  run_with "$action" Demo
  expect_listing "$action removes exactly the saver" "$expected"
done

# Nothing is removed.
for action in click-cancel escape tab-enter close-box; do
  new_scene "$action"
  before=$(listing)
  run_with "$action" Demo
  expect_listing "$action removes nothing" "$before"
done
n=0
for name in '*' '../Demo' 'C:Demo' '' '.' '..' 'a/b' 'a\b' 'a?' 'Dem?'; do
  new_scene "hostile-$((n++))"
  before=$(listing)
  run_with enter "$name"
  expect_listing "name '$name' removes nothing" "$before"
done
new_scene no-argument
before=$(listing)
run_with enter
expect_listing "no argument removes nothing" "$before"
new_scene two-arguments
before=$(listing)
run_with enter Demo Other
expect_listing "two arguments remove nothing" "$before"

# Only a saver folder's link removes: started by name through PATH, or from the folder
# where the program itself lies (here a copy of it, in place of /usr/bin or the build
# folder), it removes nothing there, not even the entry.
new_scene own-folder
mkdir "$scene/bin"
cp "$saverremove" "$scene/bin/saverremove"
for f in Demo Demo.epc python3 python3.11; do echo "$f" >"$scene/bin/$f"; done
before=$(listing)
for program in "$scene/bin/saverremove" saverremove; do
  for name in Demo python3; do
    PATH=$scene/bin:$PATH run_with enter "$name"
    expect_listing "started as $program, $name removes nothing" "$before"
  done
done
unset program

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "saverremove end to end: all passed"
