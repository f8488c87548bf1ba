#!/usr/bin/env bash
# The Windows build's figures under Wine, each against its peer side by side
# in one run, under the same Wine, with a warm wineserver:
#   - a one-shot check of a track (the stream route: output and input not a
#     console) / `cmd /c type` of the same track;
#   - the CPU time of a 20-second key wait at the prompt, in a tmux pane of
#     80x25: lapscope.exe, Wine's terminal console beside it, and the Linux
#     build at the same prompt.
#
#   bench/wine_figures.sh [windows-build-dir [linux-build-dir]]
#       (defaults: build/windows, configured with the windows preset, and
#       build/release; each is built where its program is missing)
#
# Needs hyperfine (scripts/install-packages bench), the windows group and tmux.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
win=${1:-$root/build/windows}
linux=${2:-$root/build/release}
if [ ! -x "$win/wine-run" ] || [ ! -f "$win/app/lapscope.exe" ]; then
  cmake --preset windows -S "$root" >/dev/null
  cmake --build "$win" --target lapscope >/dev/null
fi
if [ ! -x "$linux/app/lapscope" ]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$linux" --target lapscope >/dev/null
fi
win=$(cd "$win" && pwd)
linux=$(cd "$linux" && pwd)
wine_run=$win/wine-run
exe=$win/app/lapscope.exe

work=$(mktemp -d /tmp/LSW.XXX)
socket=lapscope-figures-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$root/samples/V103.TRK" "$work/"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'; }
stat_of() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]; print(r[sys.argv[3]])' "$@"; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

# The wineserver stays for 3 s after its last process: the warm-up runs
# start it, and the runs, one after another, keep it.

echo "== Under Wine ($(wine --version 2>/dev/null)), a warm wineserver: 3 rounds of 20 runs each, the order reversed"
echo "   every other round; medians (a run that the machine delays moves a mean of runs of 100 ms by more than the gap)"
cd "$work"
check="$wine_run $exe V103.TRK"
type="$wine_run cmd /c type V103.TRK"
ratios=()
for round in 1 2 3; do
  if [ $((round % 2)) -eq 1 ]; then first=$check second=$type; else first=$type second=$check; fi
  hyperfine -N --warmup 5 --runs 20 --export-json "$work/check.json" --output null "$first" "$second" >/dev/null 2>&1
  a=$(stat_of "$work/check.json" 0 median)
  b=$(stat_of "$work/check.json" 1 median)
  [ $((round % 2)) -eq 1 ] || { t=$a; a=$b; b=$t; }
  ratios+=("$(ratio "$a" "$b")")
  echo "round $round: one-shot check of V103.TRK, streams redirected, $(ms "$a") ms; cmd /c type V103.TRK $(ms "$b") ms; ratio ${ratios[-1]}"
done
echo "one-shot / type: median $(printf '%s\n' "${ratios[@]}" | sort -g | sed -n 2p) (${ratios[*]})   (reported, no goal)"

# The CPU ticks (user + system, from /proc) of a process over 20 s.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The pane's program: the wrapper notes its pid and becomes the program.
pane_program() {  # pane_program COMMAND...
  tmux -L "$socket" kill-server 2>/dev/null || true
  printf '#!/bin/sh\necho $$ >"%s/pid"\nexec "$@"\n' "$work" >"$work/noted"
  rm -f "$work/pid"
  tmux -L "$socket" -f /dev/null set -g status off \; new-session -d -s fig -x 80 -y 25 -c "$work" \
    "exec env -i TERM=\"\$TERM\" PATH=/usr/bin:/bin LANG=C.UTF-8 sh $work/noted $*"
  until tmux -L "$socket" capture-pane -p -t fig | grep -q '^[?]'; do sleep 0.1; done
  # The first wait for a key has begun once the terminal no longer echoes.
  tty=$(tmux -L "$socket" display-message -p -t fig '#{pane_tty}')
  until stty -F "$tty" -a | grep -qw -- '-echo'; do sleep 0.1; done
  cat "$work/pid"
}

echo
echo "== CPU of a 20-second key wait at the prompt (ticks of 1/$(getconf CLK_TCK) s)"
pid=$(pane_program "$wine_run" "$exe")
echo "   (the process: $(tr '\0' ' ' <"/proc/$pid/cmdline"))"
# Wine's terminal console for the pane: the conhost.exe on its terminal.
tty=$(tmux -L "$socket" display-message -p -t fig '#{pane_tty}')
conhost=$(ps -o pid=,args= -t "${tty#/dev/}" | awk '/conhost\.exe/ { print $1; exit }')
a=$(ticks "$pid")
c=${conhost:+$(ticks "$conhost")}
sleep 20
echo "lapscope.exe: $(($(ticks "$pid") - a)) ticks${conhost:+, the Wine terminal console beside it: $(($(ticks "$conhost") - c)) ticks}"
pid=$(pane_program "$linux/app/lapscope")
a=$(ticks "$pid")
sleep 20
echo "the Linux build at the same prompt: $(($(ticks "$pid") - a)) ticks   (goal: none for both)"
