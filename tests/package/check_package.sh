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
for field in "Package: lapscope" "Version: " "Maintainer: lapscope developers" "Description: tell which Sprintava release"; do
  grep -q "$field" <<<"$info" || { echo "control file lacks '$field'"; echo "$info"; exit 1; }
done
# Dependencies are computed from the binary: a program linked statically
# needs no package, one that loads the C library depends on it.
dpkg-deb -x "$deb" "$out/root"
if readelf -d "$out/root/usr/bin/lapscope" | grep -q "(NEEDED)"; then
  grep -q "^ Depends:.*libc6" <<<"$info" || { echo "no computed libc6 dependency"; echo "$info"; exit 1; }
else
  ! grep -q "^ Depends:" <<<"$info" || { echo "a static program with dependencies"; echo "$info"; exit 1; }
fi

# Exactly the program and its manual page: a build with tests installs
# nothing more than one without.
contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$contents" | sort)
[ "$files" = "$(printf '%s\n' ./usr/bin/lapscope ./usr/share/man/man1/lapscope.1)" ] ||
  { echo "the package holds other files than the program and its manual page:"; echo "$contents"; exit 1; }

# The README's install command puts the same two files under the prefix,
# the program stripped.
cmake --install "$build" --prefix "$out/prefix" --strip >/dev/null
installed=$(cd "$out/prefix" && find . -type f | sort)
[ "$installed" = "$(printf '%s\n' ./bin/lapscope ./share/man/man1/lapscope.1)" ] ||
  { echo "cmake --install put other files than the program and its manual page:"; echo "$installed"; exit 1; }
kind=$(file -b "$out/prefix/bin/lapscope")
[[ $kind == *", stripped"* ]] || { echo "cmake --install --strip left the symbols in: $kind"; exit 1; }

screen=$(cd "$out" && "$out/root/usr/bin/lapscope" /? </dev/null)
grep -q "LAPSCOPE <short_filename>" <<<"$screen" || { echo "the packaged program did not show the syntax screen"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
said=$("$out/root/usr/bin/lapscope" --version)
[ "$said" = "lapscope $version" ] || { echo "the packaged program says '$said' to --version, the package is $version"; exit 1; }
man -l "$out/root/usr/share/man/man1/lapscope.1" 2>/dev/null | grep -q "EXIT STATUS" || { echo "the manual page does not render"; exit 1; }
echo "package ok: $(basename "$deb")"
