#!/usr/bin/env bash
# saverpack install and uninstall in a temporary HOME and XDG_DATA_HOME: the demo saver's
# files, its links, its uninstall entry and its line in ~/.xscreensaver (a file written by
# XScreenSaver's settings program, or none). The saverremove link, started with the
# UninstallString on a virtual X display and confirmed with xdotool, and saverpack
# uninstall each take away everything the install made but the shared pieces, and nothing
# else. Replacing an install, XScreenSaver's settings program open, a foreign file in the
# way and hostile names.
# Usage: install_e2e.sh SAVERPACK FIXTURES  (slidesaver and saverremove lie beside saverpack)
set -euo pipefail

if [[ "${1:-}" != --on-display ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$@"
fi
shift
saverpack=$(realpath "$1")
fixtures=$(realpath "$2")
bin=$(dirname "$saverpack")
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
uninstall_key=slidesaver/registry/HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # what expected actual
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
}

# The demo saver, made by the tool itself.
"$saverpack" demo "$work/demo" >/dev/null
demo=$work/demo/Demo

# A copy of a saver's files under another name, with the settings record patched:
# copy_saver FROM TO [SaverName] [SoundExt]
copy_saver() {
  local from=$1 to=$2
  mkdir -p "$(dirname "$to")"
  cp "$from.epc" "$to.epc"
  cp "$from.epi" "$to.epi"
  python3 - "$to.epc" "${3-Demo}" "${4-.wav}" <<'EOF'
import sys
path, name, ext = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
record = bytearray(open(path, "rb").read())
record[0:100] = name.ljust(100, b"\0")        # SaverName
record[75142:75147] = ext.ljust(5, b"\0")     # SoundExt
open(path, "wb").write(record)
EOF
  cp "$from.wav" "$to${4-.wav}"
}

# A fresh world in $home and $data: a note of the user's, another saver's files in the
# saver folder and its uninstall entry, and with "xss" the real ~/.xscreensaver.
new_world() {
  world=$work/$1
  home=$world/home
  data=$world/data
  mkdir -p "$home" "$data/slidesaver/savers" "$data/$uninstall_key/Other"
  echo "the user's own" >"$home/notes.txt"
  for f in Other Other.epc Other.epi; do echo "$f" >"$data/slidesaver/savers/$f"; done
  echo Other >"$data/$uninstall_key/Other/DisplayName"
  [[ ${2:-} != xss ]] || cp "$fixtures/xscreensaver/settings-written.xscreensaver" "$home/.xscreensaver"
}

# Every entry of the world but the toolkit's preferences (FLTK's, of the uninstaller's window).
listing() { (cd "$world" && find . -mindepth 1 -not -path './home/.fltk*' -printf '%P %y %l\n' | sort); }
in_world() { HOME=$home XDG_DATA_HOME=$data "$@"; }

# What stays after a removal, beside what was there before: the folders made, the link to
# saverremove that the other savers share, and the backup of ~/.xscreensaver.
shared_pieces() {
  echo "data/slidesaver/savers/saverremove l $bin/saverremove"
  [[ ! -e $home/.xscreensaver ]] || echo "home/.xscreensaver.slidesaver.bak f "
}

check_installed() {  # what
  local savers=$data/slidesaver/savers key=$data/$uninstall_key/Demo
  expect_eq "$1: saver link" "$bin/slidesaver" "$(readlink "$savers/Demo")"
  expect_eq "$1: uninstaller link" "$bin/saverremove" "$(readlink "$savers/saverremove")"
  for ext in epc epi wav; do cmp -s "$demo.$ext" "$savers/Demo.$ext" || fail "$1: Demo.$ext differs"; done
  expect_eq "$1: DisplayName" "Demo" "$(cat "$key/DisplayName")"
  expect_eq "$1: UninstallString" "$savers/saverremove \"Demo\"" "$(cat "$key/UninstallString")"
  expect_eq "$1: Publisher" "Demo Pictures Ltd." "$(cat "$key/Publisher")"
  expect_eq "$1: URLInfoAbout" "https://example.org/savers" "$(cat "$key/URLInfoAbout")"
  expect_eq "$1: values" "DisplayName Publisher URLInfoAbout UninstallString" "$(ls "$key" | sort | xargs)"
}

# The saver's entry: the name XScreenSaver lists, then slidesaver naming the saver; the
# program by its path, as the search path does not lead to the build tree's.
entry() { echo "\"Demo\"  ${1:-$bin/slidesaver} --saver $data/slidesaver/savers/Demo /s"; }

# The ~/.xscreensaver line: one line more, just after the last entry, the rest unchanged.
check_listed() {  # what [program]
  local original=$fixtures/xscreensaver/settings-written.xscreensaver
  local line
  line=$(printf '\t\t\t\t%s\t    \\n\\' "$(entry "${2:-}")")
  local expected
  expected=$(LINE=$line awk '{ print } /^- GL: \t+squirtorus --root\t+    \\n\\$/ { print ENVIRON["LINE"] }' "$original")
  expect_eq "$1: ~/.xscreensaver" "$expected" "$(cat "$home/.xscreensaver")"
  grep -q $'^selected:\t243$' "$home/.xscreensaver" || fail "$1: selected changed"
  cmp -s "$original" "$home/.xscreensaver.slidesaver.bak" || fail "$1: the backup is not the file as it was"
}

# Runs the UninstallString as the list of installed programs would, and presses Enter.
run_uninstall_string() {
  local -a command
  eval "command=($(cat "$data/$uninstall_key/Demo/UninstallString"))"
  in_world "${command[@]}" &
  local pid=$!
  local window
  if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fennowick$' | head -n 1); then
    fail "saverremove: no window"
    kill "$pid" 2>/dev/null || true
    return
  fi
  xdotool windowfocus --sync "$window"
  xdotool key Return
  timeout 20 tail --pid="$pid" -f /dev/null || fail "saverremove: still running"
  wait "$pid" || fail "saverremove: exit code $?"
}

# Install, check, remove one way or the other, check that exactly the shared pieces stay.
for remover in saverremove uninstall; do
  for list in none xss; do
    what="$remover, ~/.xscreensaver: $list"
    new_world "$remover-$list" "$list"
    before=$(listing)
    out=$(in_world "$saverpack" install "$demo") || fail "$what: install failed: $out"
    check_installed "$what"
    if [[ $list == xss ]]; then
      check_listed "$what"
      grep -q 'XScreenSaver: added' <<<"$out" || fail "$what: no word of XScreenSaver: $out"
      out=$(in_world "$saverpack" install "$demo") || fail "$what: second install failed: $out"
      check_installed "$what, again"
      check_listed "$what, again"
      grep -q 'already in the programs: list' <<<"$out" || fail "$what: second install: $out"
    else
      [[ ! -e $home/.xscreensaver ]] || fail "$what: ~/.xscreensaver was made"
      grep -qF "$(entry)  \\n\\" <<<"$out" || fail "$what: the line to add is not shown: $out"
    fi
    if [[ $remover == saverremove ]]; then
      run_uninstall_string
    else
      out=$(in_world "$saverpack" uninstall Demo) || fail "$what: uninstall failed: $out"
      in_world "$saverpack" uninstall Demo >/dev/null 2>&1 && fail "$what: a second uninstall succeeded"
    fi
    expected=$( (echo "$before"; shared_pieces) | sort)
    actual=$(listing)
    if [[ "$actual" != "$expected" ]]; then
      fail "$what: not exactly the install's pieces removed"
      diff <(echo "$expected") <(echo "$actual") >&2 || true
    fi
    if [[ $list == xss ]]; then
      cmp -s "$fixtures/xscreensaver/settings-written.xscreensaver" "$home/.xscreensaver" ||
        fail "$what: ~/.xscreensaver is not as it was"
    fi
    expect_eq "$what: the user's note" "the user's own" "$(cat "$home/notes.txt")"
    expect_eq "$what: the other saver" "Other.epc" "$(cat "$data/slidesaver/savers/Other.epc")"
    expect_eq "$what: its entry" "Other" "$(cat "$data/$uninstall_key/Other/DisplayName")"
  done
done

# Where the search path finds this very slidesaver (the package's /usr/bin), the entry
# starts it by its name.
new_world on-path xss
PATH=$bin:$PATH in_world "$saverpack" install "$demo" >/dev/null || fail "on the path: install failed"
check_listed "slidesaver on the path" slidesaver

# The default saver folder is ~/.local/share/slidesaver/savers.
new_world default
HOME=$home env -u XDG_DATA_HOME "$saverpack" install "$demo" >/dev/null || fail "install without XDG_DATA_HOME"
[[ -L $home/.local/share/slidesaver/savers/Demo ]] || fail "not in ~/.local/share/slidesaver/savers"

# Installing again replaces the saver's files: another sound, no saver name of its own
# (DisplayName is then the name).
new_world replace
in_world "$saverpack" install "$demo" >/dev/null
copy_saver "$demo" "$work/replacement/Demo" "" ".mp3"
in_world "$saverpack" install "$work/replacement/Demo" >/dev/null || fail "replace: install failed"
savers=$data/slidesaver/savers
expect_eq "replace: files" "Demo Demo.epc Demo.epi Demo.mp3 Other Other.epc Other.epi saverremove" "$(ls "$savers" | xargs)"
cmp -s "$work/replacement/Demo.epc" "$savers/Demo.epc" || fail "replace: Demo.epc not replaced"
expect_eq "replace: DisplayName" "Demo" "$(cat "$data/$uninstall_key/Demo/DisplayName")"
copy_saver "$demo" "$work/sea/Sea" "" ".wav"
in_world "$saverpack" install "$work/sea/Sea.scr" >/dev/null || fail "Sea.scr: install failed"
expect_eq "Sea: DisplayName is the name" "Sea" "$(cat "$data/$uninstall_key/Sea/DisplayName")"
[[ -L $savers/Sea && -f $savers/Sea.wav ]] || fail "Sea: not installed under its base name"

# Installing again keeps what the user chose in the settings dialog from a whole installed
# record (FitToScreen to the transitions, and SoundOn of a saver with a sound) and takes
# the rest from the new one; an installed file of another size is replaced whole.
python3 - "$savers/Demo.epc" <<'EOF'
import sys
record = bytearray(open(sys.argv[1], "rb").read())
record[75114:75140] = bytes(range(1, 27))  # FitToScreen .. Transitions[19]
record[75141] ^= 1                         # SoundOn
open(sys.argv[1], "wb").write(record)
EOF
cp "$savers/Demo.epc" "$work/chosen.epc"
in_world "$saverpack" install "$demo" >/dev/null || fail "keep choices: install failed"
python3 - "$work/chosen.epc" "$demo.epc" "$savers/Demo.epc" <<'EOF' || fail "keep choices: not the user's choices with the rest new"
import sys
chosen, new, got = (open(p, "rb").read() for p in sys.argv[1:])
sys.exit(got != new[:75114] + chosen[75114:75140] + new[75140:75141] + chosen[75141:75142] + new[75142:])
EOF
truncate -s -1 "$savers/Demo.epc"
in_world "$saverpack" install "$demo" >/dev/null || fail "short record: install failed"
cmp -s "$demo.epc" "$savers/Demo.epc" || fail "short record: Demo.epc not replaced whole"

# A sound file's extension in capitals is the saver's own, in any spelling, when it is
# installed again and when another sound replaces it.
new_world upper-case-sound
savers=$data/slidesaver/savers
copy_saver "$demo" "$work/upper/Demo" "" ".MP3"
for round in 1 2; do
  in_world "$saverpack" install "$work/upper/Demo" >/dev/null || fail "Demo.MP3: install $round failed"
done
expect_eq "Demo.MP3: files" "Demo Demo.MP3 Demo.epc Demo.epi Other Other.epc Other.epi saverremove" "$(LC_ALL=C ls "$savers" | xargs)"
in_world "$saverpack" install "$demo" >/dev/null || fail "Demo.MP3: replacing it with Demo.wav failed"
expect_eq "Demo.MP3 replaced: files" "Demo Demo.epc Demo.epi Demo.wav Other Other.epc Other.epi saverremove" "$(LC_ALL=C ls "$savers" | xargs)"

# What would be removed with the saver and is none of its files is not taken over, nor is
# a file where its link goes; nothing changes.
for foreign in Demo.txt demo.epc Demo; do
  new_world "foreign-$foreign"
  echo "mine" >"$data/slidesaver/savers/$foreign"
  before=$(listing)
  if out=$(in_world "$saverpack" install "$demo" 2>&1); then fail "foreign $foreign: installed"; fi
  grep -q "cannot install \"Demo\"" <<<"$out" || fail "foreign $foreign: message: $out"
  expect_eq "foreign $foreign: nothing changed" "$before" "$(listing)"
done

# While XScreenSaver's settings program runs for the user, install and uninstall refuse
# and change nothing: it would write its own list over theirs. The stand-in is a copy of
# sleep under its name (the older name for the uninstall).
start_settings() {  # name
  mkdir -p "$work/stand-in"
  cp "$(command -v sleep)" "$work/stand-in/$1"
  "$work/stand-in/$1" 600 &
  settings_pid=$!
  for _ in $(seq 200); do  # until it runs as itself
    [[ $(readlink "/proc/$settings_pid/exe") != "$work/stand-in/$1" ]] || return 0
    sleep 0.1
  done
  fail "the stand-in $1 did not start"
}
stop_settings() {
  kill "$settings_pid"
  wait "$settings_pid" 2>/dev/null || true
}
new_world settings-open xss
before=$(listing)
start_settings xscreensaver-settings
if out=$(in_world "$saverpack" install "$demo" 2>&1); then fail "settings open: installed"; fi
grep -q "cannot install while xscreensaver-settings runs" <<<"$out" || fail "settings open: install message: $out"
expect_eq "settings open: nothing installed" "$before" "$(listing)"
stop_settings
out=$(in_world "$saverpack" install "$demo") || fail "settings closed: install failed: $out"
check_listed "settings closed"
installed=$(listing)
start_settings xscreensaver-demo
if out=$(in_world "$saverpack" uninstall Demo 2>&1); then fail "settings open: uninstalled"; fi
grep -q "cannot uninstall while xscreensaver-demo runs" <<<"$out" || fail "settings open: uninstall message: $out"
expect_eq "settings open: nothing uninstalled" "$installed" "$(listing)"
stop_settings
in_world "$saverpack" uninstall Demo >/dev/null || fail "settings closed: uninstall failed"
cmp -s "$fixtures/xscreensaver/settings-written.xscreensaver" "$home/.xscreensaver" || fail "settings closed: not taken out"

# Names that are no plain file name, or the programs' own: refused, nothing changes.
new_world hostile xss
in_world "$saverpack" install "$demo" >/dev/null
before=$(listing)
for name in slidesaver saverremove SaverRemove 'a*' 'a"b' $'a\nb' 'a?'; do
  copy_saver "$demo" "$work/hostile-savers/$name"
  if out=$(in_world "$saverpack" install "$work/hostile-savers/$name" 2>&1); then fail "install '$name' succeeded"; fi
  grep -q "cannot install" <<<"$out" || fail "install '$name': message: $out"
done
for name in slidesaver saverremove SAVERREMOVE '*' 'Dem?' '../savers/Demo' '..' '' 'a\b' 'C:Demo' 'Demo.epc' 'a"b'; do
  if out=$(in_world "$saverpack" uninstall "$name" 2>&1); then fail "uninstall '$name' succeeded"; fi
  grep -q "cannot uninstall" <<<"$out" || fail "uninstall '$name': message: $out"
done
expect_eq "hostile names: nothing changed" "$before" "$(listing)"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "saverpack install and uninstall end to end: all passed"
