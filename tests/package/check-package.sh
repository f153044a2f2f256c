#!/usr/bin/env bash
# The package as it ships: control fields that tell the truth, binaries for the architecture it
# names with neither debug info nor a search path of the builder's; and halvio installs the
# package it is given, so that a build without the tweak's filter runs no tweak.
# Called as: check-package.sh HALVIO PACKAGE
set -u
halvio=$1 package=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
field() { dpkg-deb -f "$package" "$1"; }

architecture=$(dpkg --print-architecture)
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)', not the build machine's $architecture"
for name in Maintainer Author; do
  [[ "$(field $name)" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
    fail "$name '$(field $name)' is not 'Name <address>'"
done
[[ ", $(field Depends)," == *", firmware (>= 7.0),"* ]] ||
  fail "Depends '$(field Depends)' does not ask for firmware (>= 7.0)"

dpkg-deb -x "$package" "$work/tree"
# As dpkg counts it: each file in KiB, rounded up, and one for each folder.
size=0
while IFS= read -r -d '' entry; do
  if [ -d "$entry" ]; then
    size=$((size + 1))
  else
    size=$((size + ($(stat -c %s "$entry") + 1023) / 1024))
  fi
done < <(find "$work/tree" -mindepth 1 -print0)
[ "$(field Installed-Size)" = "$size" ] ||
  fail "Installed-Size is '$(field Installed-Size)', the files take $size KiB"

declare -A machines=([amd64]="X86-64" [arm64]="AArch64" [i386]="80386" [armhf]="ARM")
binaries=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  binaries=$((binaries + 1))
  name=${file#"$work/tree"}
  readelf -h "$file" | grep -q "Machine:.*${machines[$architecture]:-unknown}" ||
    fail "$name is no $architecture binary: $(readelf -h "$file" | grep Machine:)"
  readelf -S -W "$file" | grep -q '\.debug_' && fail "$name carries debug info"
  paths=$(readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN')
  [ -z "$paths" ] || fail "$name has a search path of the builder's: $paths"
done < <(find "$work/tree" -type f -print0)
[ "$binaries" -eq 3 ] || fail "the package holds $binaries binaries, not the three deliverables"

# halvio --package installs that build: without the tweak's filter, SpringBoard loads no tweak.
cp -r "$work/tree" "$work/variant"
dpkg-deb -e "$package" "$work/variant/DEBIAN"
rm "$work/variant/Library/MobileSubstrate/DynamicLibraries/HalvioPro2.plist"
dpkg-deb --root-owner-group -b "$work/variant" "$work/variant.deb" >/dev/null
printf 'boot\nexpect listeners.length == %s\n' 3 >"$work/shipped.halvio"
printf 'boot\nexpect listeners.length == %s\n' 0 >"$work/variant.halvio"
"$halvio" run --quiet "$work/shipped.halvio" || fail "the shipped package does not run its tweak"
"$halvio" --package "$work/variant.deb" run --quiet "$work/variant.halvio" ||
  fail "halvio --package did not install the package it was given"

# A file that is no package is refused at boot, with dpkg-deb's reason.
echo "no package" >"$work/broken.deb"
said=$("$halvio" --package "$work/broken.deb" run --quiet "$work/shipped.halvio" 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "a broken package ended the run with $status, not 2"
[[ "$said" == *"shipped.halvio:1: cannot unpack the package $work/broken.deb: dpkg-deb"* ]] ||
  fail "a broken package was refused with: $said"

[ "$failures" -eq 0 ] && echo "the package holds"
exit $((failures > 0))
