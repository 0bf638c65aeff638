#!/usr/bin/env bash
# The Debian package as cpack makes it from the build folder: its name, every file it
# holds with owner and mode, its dependencies; unpacked, its saverpack installs its demo
# saver for a user, linked to its own slidesaver.
# Usage: deb_package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/slidesaver_${version}_amd64.deb
[[ -f $deb ]] || { ls "$work/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

# Every file but the folders: mode, owner, path (and a link's target). The Windows
# programs come along only when they have been built.
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $3 = $4 = $5 = ""; print }' | tr -s ' ' | grep -v '/slidesaver/windows/' | sort)
expected=$(sort <<'EOF'
-rwxr-xr-x root/root ./usr/bin/saverpack
-rwxr-xr-x root/root ./usr/bin/saverremove
-rwxr-xr-x root/root ./usr/bin/slidesaver
-rw-r--r-- root/root ./usr/share/man/man1/saverpack.1
-rw-r--r-- root/root ./usr/share/man/man1/saverremove.1
-rw-r--r-- root/root ./usr/share/man/man1/slidesaver.1
-rw-r--r-- root/root ./usr/share/slidesaver/demo/Demo.epc
-rw-r--r-- root/root ./usr/share/slidesaver/demo/Demo.epi
-rw-r--r-- root/root ./usr/share/slidesaver/demo/Demo.wav
lrwxrwxrwx root/root ./usr/share/slidesaver/demo/Demo -> ../../../bin/slidesaver
-rw-r--r-- root/root ./usr/share/xscreensaver/config/slidesaver.xml
EOF
)
if [[ "$actual" != "$expected" ]]; then
  fail "the package's files"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
windows=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | grep '/slidesaver/windows/' || true)
while read -r file; do
  [[ -z $file || $file =~ /windows/(slidesaver\.scr|saverremove\.exe|slidesaver\.ico|slidesaver-installer\.bmp)$ ]] || fail "unexpected $file"
done <<<"$windows"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == slidesaver ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ $(field Recommends) == nsis ]] || fail "Recommends: $(field Recommends)"
depends=", $(field Depends),"
for package in fonts-liberation fonts-dejavu-core fluid-soundfont-gm libc6 libstdc++6 libfltk1.3 libsdl2-mixer-2.0-0 \
  libx11-6 libxext6 libxrandr2 libxinerama1 libjpeg62-turbo libpng16-16 libfreetype6 libfontconfig1; do
  [[ $depends == *" $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
info=$(dpkg-deb -I "$deb")
grep -q '^ Description: picture-slideshow screen saver$' <<<"$info" || fail "no description: $info"

# Unpacked: the demo installs for a user, linked to the package's own programs.
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
if HOME=$work/home env -u XDG_DATA_HOME "$usr/bin/saverpack" install "$usr/share/slidesaver/demo/Demo" >"$work/install.log" 2>&1; then
  savers=$work/home/.local/share/slidesaver/savers
  [[ $(readlink "$savers/Demo") == "$usr/bin/slidesaver" ]] || fail "the demo is not linked to the package's slidesaver"
  [[ $(readlink -f "$usr/share/slidesaver/demo/Demo") == "$usr/bin/slidesaver" ]] || fail "the package's Demo link"
  info=$("$usr/bin/saverpack" info "$savers/Demo")
  grep -q '"SaverName": "Demo"' <<<"$info" || fail "the installed demo"
else
  fail "saverpack install of the package's demo: $(cat "$work/install.log")"
fi

# With the Windows programs, the unpacked saverpack makes a Windows installer of the demo
# from the package's own copies of them.
if [[ -n $windows ]]; then
  if "$usr/bin/saverpack" installer "$usr/share/slidesaver/demo/Demo" -o "$work/Demo-setup.exe" >"$work/installer.log" 2>&1; then
    7zz x -o"$work/setup" "$work/Demo-setup.exe" >/dev/null
    cmp -s "$(find "$work/setup" -name Demo.scr)" "$usr/share/slidesaver/windows/slidesaver.scr" ||
      fail "the installer does not hold the package's slidesaver.scr"
  else
    fail "saverpack installer of the package's demo: $(cat "$work/installer.log")"
  fi
fi

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "Debian package $(basename "$deb"): all passed"
