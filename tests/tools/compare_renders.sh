#!/usr/bin/env bash
# The Windows saverpack against the Linux one: both render the same saver (pictures from
# the demo, every one of the twenty effects enabled, no captions and no title page, so
# that no text is drawn) at the same screen size; the ticks they print and the PNG files
# they write must be the same, pixel for pixel.
#
# Usage: compare_renders.sh LINUX_SAVERPACK WINDOWS_RUNNER... WINDOWS_SAVERPACK
#   e.g. compare_renders.sh build/bin/saverpack scripts/wine-run build-win32/bin/saverpack.exe
set -euo pipefail
linux=$1
shift
windows=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows program sees the same files through Wine's drive Z:.
winpath() { echo "Z:${1//\//\\}"; }

"$linux" demo "$work/demo" >/dev/null
cat >"$work/demo/Plain.toml" <<'TOML'
SaverName = "Plain"
BackColor = "#203040"
FitToScreen = true
IntervalSeconds = 1
Sequential = true
Transitions = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]
ShowTitle = false

[[Pictures]]
File = "pictures/dawn.jpg"

[[Pictures]]
File = "pictures/hills.jpg"

[[Pictures]]
File = "pictures/tiles.bmp"
TOML
for p in "$work"/demo/pictures/*; do
  name=$(basename "$p")
  grep -q "$name" "$work/demo/Plain.toml" || printf '\n[[Pictures]]\nFile = "pictures/%s"\n' "$name" >>"$work/demo/Plain.toml"
done
"$linux" build "$work/demo/Plain.toml" -o "$work/Plain" >/dev/null 2>&1

failures=0
for size in 640x480 333x217; do
  mkdir -p "$work/linux-$size" "$work/windows-$size"
  "$linux" render "$work/Plain" --screen "$size" --ticks 45 -o "$work/linux-$size" >"$work/linux-$size.txt"
  "${windows[@]}" render "$(winpath "$work/Plain")" --screen "$size" --ticks 45 \
    -o "$(winpath "$work/windows-$size")" | tr -d '\r' >"$work/windows-$size.txt"
  if ! diff -u "$work/linux-$size.txt" "$work/windows-$size.txt"; then
    echo "FAIL $size: the ticks differ"
    failures=$((failures + 1))
  fi
  effects=$(grep -o 'effect [0-9]*' "$work/linux-$size.txt" | sort -u | wc -l)
  if ((effects != 20)); then
    echo "FAIL $size: only $effects of the twenty effects were played"
    failures=$((failures + 1))
  fi
  for png in "$work/linux-$size"/*.png; do
    other="$work/windows-$size/$(basename "$png")"
    differing=$(compare -metric AE "$png" "$other" null: 2>&1 || true)
    if [[ $differing != 0 ]]; then
      echo "FAIL $size $(basename "$png"): $differing pixels differ"
      failures=$((failures + 1))
    fi
  done
  echo "$size: $(ls "$work/linux-$size" | wc -l) ticks with $effects different effects compared"
done
((failures == 0)) && echo "renders: 2 passed, 0 failed" || { echo "renders: $failures differences"; exit 1; }
