#!/bin/sh
# Packs the Windows zip from a build tree (cpack -G ZIP) and checks it: the
# files of one folder, the program's imports (only DLLs of Windows itself,
# none of the tool chain), CR LF text files in UTF-8 that keep every
# character of their sources, and that the program from the zip runs under
# the build's Wine.
#   check_zip.sh <build-dir> <objdump>
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
objdump=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "$@" >&2
  exit 1
}

cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  fail "cpack -G ZIP failed"
}
zip=$(ls "$out"/lapscope-*-win64.zip) || fail "no lapscope-<version>-win64.zip"
name=$(basename "$zip" .zip)
(cd "$out" && cmake -E tar tf "$zip") | sort >"$out/contents"
printf '%s\n' "$name/COPYRIGHT.TXT" "$name/LAPSCOPE.TXT" "$name/README.TXT" "$name/WINDOWS.TXT" \
  "$name/lapscope.exe" >"$out/expected"
diff "$out/expected" "$out/contents" || fail "the zip holds other files than these"

mkdir "$out/x"
(cd "$out/x" && cmake -E tar xf "$zip")
exe=$out/x/$name/lapscope.exe
# Every import a DLL of Windows: no libstdc++, libgcc or winpthread.
"$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort >"$out/dlls"
for dll in $(cat "$out/dlls"); do
  case $dll in
    kernel32.dll | msvcrt.dll | winspool.drv) ;;
    *) fail "lapscope.exe imports $dll" ;;
  esac
done
for text in COPYRIGHT LAPSCOPE README WINDOWS; do
  file=$out/x/$name/$text.TXT
  [ -s "$file" ] || fail "$text.TXT is empty"
  if tr -d '\r' <"$file" | cmp -s - "$file"; then fail "$text.TXT has no CR LF line ends"; fi
  [ "$(grep -c "$(printf '\r')\$" "$file")" -eq "$(wc -l <"$file")" ] || fail "$text.TXT has a line without CR"
  LC_ALL=C iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$text.TXT is no UTF-8"
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "$text.TXT begins with a byte order mark"
done
# The texts are their sources byte for byte, but for the CR of each line.
for doc in COPYRIGHT:docs/package/copyright README:README.md WINDOWS:docs/WINDOWS.md; do
  tr -d '\r' <"$out/x/$name/${doc%%:*}.TXT" | cmp -s - "$source/${doc#*:}" ||
    fail "${doc%%:*}.TXT is not ${doc#*:} as it is"
done
# The manual as plain text: its letters and signs beyond ASCII kept (é, §,
# ¶), no overstriking or terminal sequence left.
manual=$out/x/$name/LAPSCOPE.TXT
grep -q "lapscope" "$manual" || fail "LAPSCOPE.TXT holds no manual"
for char in '\303\251' '\302\247' '\302\266'; do
  LC_ALL=C grep -qF "$(printf "$char")" "$manual" || fail "LAPSCOPE.TXT lost the character $(printf "$char")"
done
if LC_ALL=C grep -q "$(printf '[\010\033]')" "$manual"; then fail "LAPSCOPE.TXT holds a backspace or an escape"; fi
version=$("$build/wine-run" "$exe" --version | tr -d '\r')
case $version in
  "lapscope "[0-9]*) ;;
  *) fail "lapscope.exe --version from the zip said: $version" ;;
esac
echo "ok: $name.zip"
