#!/usr/bin/env bash
# The package suite: builds the Debian package from the optimised build, checks it with
# dpkg-deb, lintian and desktop-file-validate, installs it with apt-get, starts the
# installed program on a virtual display, purges it and checks that nothing is left.
# Needs root (or sudo) for apt-get. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/node.sh && use_build_node "$PWD"

passed=0
failed=0
check() { # description command...
  local what=$1; shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "FAILED: $what"; return 1
  fi
}
finish() { echo "$passed passed, $failed failed"; ((failed == 0)); exit; }

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# The test command's first stage has built this tree already; only the package is new.
dir=build/release
mkdir -p build
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir.package-configure.log" 2>&1 &&
  cmake --build "$dir" --target deb -j "$(nproc)" >"$dir.package-build.log" 2>&1; }; then
  tail -n 40 "$dir.package-configure.log" "$dir.package-build.log" 2>/dev/null
  failed=1; finish
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb=$(ls "$dir"/packages/korvanqx_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then echo "no package korvanqx_${version}_*.deb in $dir/packages"; failed=1; finish; fi
echo "package: $deb ($(stat -c %s "$deb") bytes)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the package says about itself.
dpkg-deb --info "$deb" >"$work/info" && sed -n '/^ [A-Z][A-Za-z-]*:/p' "$work/info"
field() { sed -n "s/^ $1: //p" "$work/info"; }
check "the package is korvanqx at the program's version" test "$(field Package) $(field Version)" = "korvanqx $version"
check "the changelog's latest entry is the program's version" \
  test "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version"
depends=$(field Depends)
for needed in fonts-noto-core fonts-liberation2 ca-certificates \
  libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libssl3; do
  check "Depends names $needed" grep -qE "(^|, )$needed( |,|$)" <<<"$depends"
done

# What Depends alone brings: the packages apt-get would install with the package on a system
# that has none yet, plus those every Debian system has (essential and required). Only apt's
# package lists know those, and a machine may have had them cleared since it was set up.
eval "$(apt-config shell lists Dir::State::Lists/d)"
if ! compgen -G "${lists}*_Packages*" >/dev/null; then
  $SUDO apt-get update -q >"$work/update.log" 2>&1 || tail -n 20 "$work/update.log"
fi
apt-get -s -o Dir::State::status=/dev/null install -q --no-install-recommends "./$deb" 2>&1 |
  sed -n 's/^Inst \([^ :]*\).*/\1/p' >"$work/closure"
dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
  awk '$2 == "yes" || $3 == "required" {print $1}' >>"$work/closure"
sort -u -o "$work/closure" "$work/closure"
check "apt-get would install the package with its dependencies" grep -qxF korvanqx "$work/closure"
in_closure() { grep -qxF "$1" "$work/closure"; }
# "package<TAB>path" for each path on standard input that a package owns, a line per owner.
owners() {
  xargs -d '\n' -r dpkg -S 2>/dev/null | sed -nE 's|^(.*): (/.*)$|\1\t\2|p' | awk -F '\t' '{
    n = split($1, names, ", ")
    for (i = 1; i <= n; i++) { sub(/:.*/, "", names[i]); print names[i] "\t" $2 }
  }'
}
# The root certificates libcurl trusts (/etc/ssl/certs, made from this package's certificates).
check "Depends brings the root certificates" in_closure ca-certificates
# Each of the page's font stacks has a font that Depends brings.
fonts_of_closure=$(fc-list -f '%{file}\n' | owners | while IFS=$'\t' read -r owner path; do
  in_closure "$owner" && echo "$path"; done | xargs -d '\n' -r fc-scan -f '%{family}\n' | tr ',' '\n' | sort -u)
for stack in "sans-serif:Roboto|Helvetica Neue|Noto Sans|Arial" "monospace:Liberation Mono|Courier New"; do
  check "Depends brings a ${stack%%:*} font of the page" grep -qxE "${stack#*:}" <<<"$fonts_of_closure"
done

# What it installs, all under /usr: every entry, and the files alone.
dpkg-deb --contents "$deb" | awk '{print $1, $6}' | sed 's| \./| /|' >"$work/listing"
awk '{print $2}' "$work/listing" >"$work/contents"
awk '$1 !~ /^d/ {print $2}' "$work/listing" >"$work/files"
for path in /usr/bin/korvanqx /usr/share/applications/korvanqx.desktop \
  /usr/share/icons/hicolor/32x32/apps/korvanqx.png /usr/share/icons/hicolor/128x128/apps/korvanqx.png \
  /usr/share/icons/hicolor/128x128@2/apps/korvanqx.png /usr/share/doc/korvanqx/copyright \
  /usr/share/doc/korvanqx/changelog.gz /usr/share/man/man1/korvanqx.1.gz; do
  check "the package holds $path" grep -qxF "$path" "$work/files"
done
check "nothing outside /usr" test -z "$(grep -v '^/usr/' "$work/contents")"
dpkg-deb -x "$deb" "$work/root"
for size in 32x32:32 128x128:128 128x128@2:256; do
  side=${size#*:}
  check "the ${size%:*} icon is a ${side}-pixel PNG" \
    grep -q "PNG image data, $side x $side, 8-bit/color RGBA" \
    <(file "$work/root/usr/share/icons/hicolor/${size%:*}/apps/korvanqx.png")
done
# The installer icons for other systems, beside the package: each holds the three sizes.
icons="$dir/packaging/icons"
check "the ICO holds the 32, 128 and 256-pixel images" test "$(icotool --list "$icons/icon.ico" |
  sed -nE 's/.*--width=([0-9]+) --height=\1 .*/\1/p' | sort -n | xargs)" = "32 128 256"
check "the ICNS holds the 32, 128 and 256-pixel images" test "$(icns2png --list "$icons/icon.icns" |
  sed -nE "s/^ *'(il32|it32|ic08)' ([0-9]+)x\2 32-bit icon.*/\2/p" | sort -n | xargs)" = "32 128 256"
check "the program in the package is stripped" grep -q ", stripped" <(file -L "$work/root/usr/bin/korvanqx")
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$work/root/usr/share/applications/korvanqx.desktop"
lintian "$deb" >"$work/lintian" 2>&1
cat "$work/lintian"
check "lintian finds no error" test -z "$(grep '^E:' "$work/lintian")"

# Installed as a user installs it, started as a user starts it, removed without a trace.
$SUDO apt-get purge -y -q korvanqx >/dev/null 2>&1
if ! $SUDO apt-get install -y -q --no-install-recommends "./$deb" >"$work/install.log" 2>&1; then
  tail -n 30 "$work/install.log"
fi
check "apt-get installs the package" dpkg-query -W -f='${Status}' korvanqx | grep -q "install ok installed"
check "the installed program is on PATH" test "$(command -v korvanqx)" = /usr/bin/korvanqx
log="$work/installed-tests.log"
# The program runs traced, to learn every file it and its web processes open.
printf '#!/bin/sh\nexec strace -f -qq -e trace=open,openat,openat2,execve -e status=successful -o "%s" %s "$@"\n' \
  "$work/opened.trace" /usr/bin/korvanqx >"$work/korvanqx"
chmod +x "$work/korvanqx"
KQX_PROGRAM="$work/korvanqx" KQX_PACKAGE_VERSION="$version" timeout -k 30 10m xvfb-run -a -s "-screen 0 1920x1080x24" \
  node --test --test-timeout=300000 --test-force-exit --test-reporter=tap tests/package/ >"$log" 2>&1
opened() { grep -qE '^# pass [1-9]' "$log" && grep -qxF '# fail 0' "$log" && grep -qxF '# cancelled 0' "$log"; }
check "the installed program opens its window" opened || tail -n 40 "$log"
# The harness knew strace's process alone: a program that outlived its session lost its tracer to
# the harness's kill and ran on. It ends before the purge; its id may be another's by now.
is_installed_program() { [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = /usr/bin/korvanqx ]; }
program=$(awk '$2 ~ /^execve\("\/usr\/bin\/korvanqx"/ {print $1; exit}' "$work/opened.trace")
if [ -n "$program" ] && is_installed_program "$program"; then
  echo "the installed program ($program) outlived its session: killed"
  kill -KILL "$program"
  while is_installed_program "$program"; do sleep 0.1; done
fi
# Every file it opened that a package owns comes from Depends alone. Left out: what is loaded
# or read only because it is there (GIO, GTK and image-loader modules, fonts and their settings,
# whose stacks are checked above, locale names, service names) and what belongs to no package
# (caches, the certificate bundle).
opened_files() {
  sed -nE 's/^[0-9]+ +(open|openat|openat2|execve)\((AT_FDCWD, )?"(\/[^"]*)".*/\3/p' "$work/opened.trace" |
    grep -vE '^/(proc|sys|dev|run|tmp|var/cache)/|/(gio/modules|gtk-3\.0|gdk-pixbuf-2\.0)/|/fonts?/|/fontconfig/' |
    grep -vE '^/usr/share/locale/|^/etc/services$' |
    sort -u | while read -r path; do [ -f "$path" ] && echo "$path"; done
}
# "file<TAB>name" for each name dpkg may know the file by: as opened or resolved, each with
# and without /usr (merged /usr).
file_names() {
  while read -r path; do
    for name in "$path" "$(realpath "$path")"; do printf '%s\t%s\n' "$path" "$name" "$path" "${name#/usr}"; done
  done | sort -u
}
opened_files >"$work/opened"
file_names <"$work/opened" >"$work/names"
cut -f 2 "$work/names" | owners >"$work/owners"
# A file is outside when packages own it and none of them is in the closure.
awk -F '\t' 'FILENAME ~ /closure$/ {closure[$1]; next}
  FILENAME ~ /owners$/ {owners[$2] = owners[$2] " " $1; if ($1 in closure) inside[$2]; next}
  $2 in owners {all[$1] = all[$1] owners[$2]; if ($2 in inside) ok[$1]}
  END {for (path in all) if (!(path in ok)) print path " (" all[path] " )"}' \
  "$work/closure" "$work/owners" "$work/names" | sort >"$work/outside"
check "the program opened files ($(wc -l <"$work/opened") of them)" test -s "$work/opened"
check "every file the program opened comes from Depends" test ! -s "$work/outside" || cat "$work/outside"
$SUDO apt-get purge -y -q korvanqx >"$work/purge.log" 2>&1 || tail -n 30 "$work/purge.log"
check "apt-get purges the package" test -z "$(dpkg-query -W -f='${Status}' korvanqx 2>/dev/null | grep -v not-installed)"
# Shared directories stay; the package's files and its own documentation directory go.
left=$(cat "$work/files" <(echo /usr/share/doc/korvanqx) | while read -r path; do [ -e "$path" ] && echo "$path"; done)
check "nothing of the package is left" test -z "$left" || echo "left behind: $left"
finish
