#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: its control
# file, its contents, and that the program inside it runs.
#   check_package.sh <build-dir>
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/lapscope_*.deb)

info=$(dpkg-deb -I "$deb")
for field in "Package: lapscope" "Version: " "Maintainer: lapscope developers" "Description: tell which Sprintava release" "Depends: "; do
  grep -q "$field" <<<"$info" || { echo "control file lacks '$field'"; echo "$info"; exit 1; }
done
# Dependencies are computed from the binary, so the C library is among them.
grep -q "^ Depends:.*libc6" <<<"$info" || { echo "no computed libc6 dependency"; echo "$info"; exit 1; }

contents=$(dpkg-deb -c "$deb")
for path in "./usr/bin/lapscope" "./usr/share/man/man1/lapscope.1"; do
  grep -q " $path\$" <<<"$contents" || { echo "package lacks $path"; echo "$contents"; exit 1; }
done

dpkg-deb -x "$deb" "$out/root"
screen=$(cd "$out" && "$out/root/usr/bin/lapscope" /? </dev/null)
grep -q "LAPSCOPE <short_filename>" <<<"$screen" || { echo "the packaged program did not show the syntax screen"; exit 1; }
man -l "$out/root/usr/share/man/man1/lapscope.1" 2>/dev/null | grep -q "EXIT STATUS" || { echo "the manual page does not render"; exit 1; }
echo "package ok: $(basename "$deb")"
