#!/bin/sh
# Packs the Windows zip from a build tree (cpack -G ZIP) and checks it: the
# files of one folder, the program's imports (only DLLs of Windows itself,
# none of the tool chain), CR LF text files, and that the program from the
# zip runs under the build's Wine.
#   check_zip.sh <build-dir> <objdump>
set -eu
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
done
grep -q "lapscope" "$out/x/$name/LAPSCOPE.TXT" || fail "LAPSCOPE.TXT holds no manual"
version=$("$build/wine-run" "$exe" --version | tr -d '\r')
case $version in
  "lapscope "[0-9]*) ;;
  *) fail "lapscope.exe --version from the zip said: $version" ;;
esac
echo "ok: $name.zip"
