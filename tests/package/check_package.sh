#!/usr/bin/env bash
# Builds the Debian package from a build tree by the README's own commands
# and checks it: its control file, its contents, the gzipped manual page,
# what lintian finds, and that the program inside it runs (under the
# emulator given, for a package of another architecture); and that the
# README's install command installs the same files, the program stripped.
#   check_package.sh <build-dir> [<debian-architecture> <emulator>...]
set -euo pipefail
build=$(cd "$1" && pwd)
architecture=${2:-$(dpkg --print-architecture)}
shift $(($# < 2 ? $# : 2))
run=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
readme=$source_dir/README.md
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$@"; exit 1; }

# The README's command of the given start, an indented line of its own, with
# the tree it names (build/program) as this build, its prefix (/usr/local)
# under $out and its package as the build's architecture.
readme_command() {
  local line
  line=$(sed -n "s|^    \\($1.*\\)\$|\\1|p" "$readme")
  [ -n "$line" ] && [ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || fail "README.md holds no single command '$1...'"
  line=${line//.\/build\/program/$build}
  line=${line//build\/program/$build}
  line=${line//\/usr\/local/$out/prefix}
  printf '%s\n' "${line//_amd64.deb/_$architecture.deb}"
}

# The package, as the README builds it (its comment gives the file's name).
build_command=$(readme_command 'scripts/install-packages deb ')
built=$(cd "$source_dir" && eval "${build_command%%#*}" 2>&1) || fail "building the package failed:"$'\n'"$built"
# and it says nothing that reads like a fault: no warning, no field "not set".
! grep -qiE 'warn|not set' <<<"$built" || fail "building the package says:"$'\n'"$built"
install_command=$(readme_command 'apt-get install ')
deb=${install_command##* }
[ -f "$deb" ] || fail "the package is not where the README says: $deb"
mv "$deb" "$out/" && deb=$out/$(basename "$deb")
# Installed as the README says, for the look only: its dependencies are there.
apt-get install --simulate "$deb" >/dev/null || fail "apt-get would not install $deb"

info=$(dpkg-deb -I "$deb")
for field in "Package: lapscope" "Version: " "Architecture: $architecture" "Maintainer: lapscope developers" \
  "Section: utils"; do
  grep -q "$field" <<<"$info" || fail "control file lacks '$field'"$'\n'"$info"
done
# The long description: below the summary, each line indented by one space,
# none of them the summary again.
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
[ "$summary" = "tell which Sprintava release a track file was made for" ] || fail "the summary is '$summary'"
body=$(tail -n +2 <<<"$description")
[ -n "$body" ] || fail "no long description"
! grep -qv '^ [^ ]' <<<"$body" || fail "long description lines not indented by one space:"$'\n'"$body"
! grep -qF "$summary" <<<"$body" || fail "the long description repeats the summary:"$'\n'"$body"

# Dependencies are computed from the binary: a program linked statically
# needs no package, one that loads the C library depends on it.
dpkg-deb -x "$deb" "$out/root"
if readelf -d "$out/root/usr/bin/lapscope" | grep -q "(NEEDED)"; then
  grep -q "^ Depends:.*libc6" <<<"$info" || fail "no computed libc6 dependency"$'\n'"$info"
else
  ! grep -q "^ Depends:" <<<"$info" || fail "a static program with dependencies"$'\n'"$info"
fi

# Exactly the program, its manual page, the changelog and the copyright: a
# build with tests installs nothing more than one without.
contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$contents" | sort)
expected=$(printf '%s\n' ./usr/bin/lapscope ./usr/share/doc/lapscope/changelog.gz ./usr/share/doc/lapscope/copyright \
  ./usr/share/man/man1/lapscope.1.gz)
[ "$files" = "$expected" ] || fail "the package holds other files than expected:"$'\n'"$contents"
# The manual page gzipped (Debian's policy), and it is the page of the source.
page=$out/root/usr/share/man/man1/lapscope.1.gz
gzip -t "$page" || fail "the manual page is no gzip file"
cmp -s <(gzip -dc "$page") "$source_dir/docs/lapscope.1" || fail "the packaged manual page is not docs/lapscope.1"
man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" || fail "the manual page does not render"

# lintian, where it is installed, finds nothing. A static position-independent
# program has the ELF type of a shared library that needs no other: lintian
# takes it for a library without its C library.
if command -v lintian >/dev/null; then
  tags=$(lintian --suppress-tags shared-library-lacks-prerequisites "$deb" 2>/dev/null || true)
  [ -z "$tags" ] || fail "lintian:"$'\n'"$tags"
fi

# The README's install command puts the same files under the prefix, the
# program stripped.
(eval "$(readme_command 'cmake --install ')" >/dev/null)
installed=$(cd "$out/prefix" && find . -type f | sort)
[ "$installed" = "$(sed 's|^\./usr/|./|' <<<"$expected")" ] ||
  fail "cmake --install put other files than the package holds:"$'\n'"$installed"
kind=$(file -b "$out/prefix/bin/lapscope")
[[ $kind == *", stripped"* ]] || fail "cmake --install --strip left the symbols in: $kind"

screen=$(cd "$out" && "${run[@]}" "$out/root/usr/bin/lapscope" /? </dev/null)
grep -q "LAPSCOPE <short_filename>" <<<"$screen" || fail "the packaged program did not show the syntax screen"
version=$(dpkg-deb -f "$deb" Version)
said=$("${run[@]}" "$out/root/usr/bin/lapscope" --version)
[ "$said" = "lapscope $version" ] || fail "the packaged program says '$said' to --version, the package is $version"
echo "package ok: $(basename "$deb")"
