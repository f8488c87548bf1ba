#!/bin/sh
# The manual page as the Windows zip's plain text (LAPSCOPE.TXT): UTF-8,
# every line ending in CR LF, as Notepad shows it and as the zip's other
# text files are. groff's Latin-1 device lays it out as its ASCII device
# does (the same plain hyphens, minus signs and quotes, so that a command
# copied from the text works) and keeps the letters and signs beyond ASCII
# that the page has (é, §, ¶); iconv makes UTF-8 of them. Without
# overstriking. A character that groff cannot give (its warning) fails the
# build rather than leave a hole in the text.
#   manual_text.sh GROFF PAGE OUT
set -eu
groff=$1 page=$2 out=$3
LC_ALL=C "$groff" -man -Tlatin1 -P-cbou "$page" >"$out.latin1" 2>"$out.warnings"
if [ -s "$out.warnings" ]; then
  cat "$out.warnings" >&2
  rm -f "$out.latin1" "$out.warnings"
  exit 1
fi
LC_ALL=C iconv -f ISO-8859-1 -t UTF-8 "$out.latin1" | LC_ALL=C sed 's/$/\r/' >"$out.new"
rm -f "$out.latin1" "$out.warnings"
mv "$out.new" "$out"
