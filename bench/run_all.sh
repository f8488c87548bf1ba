#!/usr/bin/env bash
# Runs every benchmark of lapscope and prints each figure as a ratio against
# its peer, measured side by side in one run.
#
#   bench/run_all.sh [build-dir]     (default: build/bench, configured with the bench preset)
#
# Needs hyperfine, file, script (util-linux), GNU time, python3 and strace:
# scripts/install-packages bench.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build/bench}" 2>/dev/null && pwd || echo "$root/build/bench")
if [ ! -x "$build/app/lapscope" ] || [ ! -x "$build/bench/check_calls_alone" ]; then
  cmake --preset bench -S "$root" >/dev/null
  cmake --build "$build" >/dev/null
fi
lapscope=$build/app/lapscope
calls_alone=$build/bench/check_calls_alone
# A valid short name (LSB.xxx), as most users' folders are: the name of the
# folder then needs no alias, whose making would read the whole of /tmp.
work=$(mktemp -d /tmp/LSB.XXX)
trap 'rm -rf "$work"' EXIT

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'; }
# The mean of command number $2 (0-based) in hyperfine's JSON export $1, in seconds.
mean_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$1" "$2"; }
# The median of five peak memory figures (KiB) of CMD with standard input from
# INPUT: the peak moves by a few pages from run to run.
median_peak() {  # median_peak INPUT CMD...
  local input=$1
  shift
  for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "$@" <"$input" 2>&1 >/dev/null | tail -n 1; done | sort -n | sed -n 3p
}

make_folder() {  # make_folder DIR COUNT FORMAT: COUNT track files named by FORMAT (T%05d.TRK) in DIR
  mkdir -p "$1"
  python3 - "$1" "$2" "$3" <<'PY'
import os, sys
d, n, form = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for i in range(n):
    with open(os.path.join(d, form % i), "wb") as f:
        f.write(bytes([(2, 3, 5, 4)[i % 4]]))
PY
}
# The folders hold host names as the program itself writes them; C is also
# measured for lower-case host names and for a folder of 100,000.
mkdir -p "$work/small" && printf '\005track' > "$work/small/TRACK.TRK"
make_folder "$work/big" 10000 'T%05d.TRK'
make_folder "$work/lower" 10000 't%05d.trk'
make_folder "$work/huge" 100000 'T%05d.TRK'
make_folder "$work/ten" 10 'T%05d.TRK'
printf ' ' > "$work/key"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def script(names):
    # Each check: the name and Enter, then one key for its verdict screen.
    return "".join("%s\r " % n for n in names) + "quit\r"
big = ["T%05d.TRK" % (i * 5) for i in range(2000)]
ten = ["T%05d.TRK" % (i % 10) for i in range(2000)]
open(work + "/big.in", "w").write(script(big))
open(work + "/ten.in", "w").write(script(ten))
open(work + "/big.list", "w").write("\n".join(big) + "\n")
PY

# One comparison of hyperfine: the commands in the order given, the means in
# that order on one line. Each command runs through the shell, whose start
# hyperfine subtracts, so that each gets the same redirection. Runs of about a millisecond drift with the machine
# by more than the gap between two commands: each round swaps the order.
compare() {  # compare ROUND RUNS PREPARE CMD_A CMD_B: prints "mean_a mean_b"
  local round=$1 runs=$2 prepare=$3 a=$4 b=$5
  if [ $((round % 2)) = 1 ]; then
    hyperfine --warmup 3 --runs "$runs" --export-json "$work/cmp.json" --output null --prepare "$prepare" "$a" "$b" >/dev/null 2>&1
    echo "$(mean_of "$work/cmp.json" 0) $(mean_of "$work/cmp.json" 1)"
  else
    hyperfine --warmup 3 --runs "$runs" --export-json "$work/cmp.json" --output null --prepare "$prepare" "$b" "$a" >/dev/null 2>&1
    echo "$(mean_of "$work/cmp.json" 1) $(mean_of "$work/cmp.json" 0)"
  fi
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { ratio "$1" 0.001; }

oneshot() {  # oneshot DIR NAME: a one-shot check there, one key on standard input
  echo "cd $1 && $lapscope $2 < $work/key"
}
head1() { echo "cd $1 && head -c 1 $2 < $work/key"; }
# The stream runs start from no log; a one-shot check finds the log that
# the checks before it left, as in a folder where one checks one track after
# another (a missing log costs a stat of each of its 1,024 spellings).
clean="rm -f $work/big/RESULTS.TXT $work/ten/RESULTS.TXT"
none=true

echo "== Checks against their peers: 7 rounds, the order swapped every other round"
echo "   B: 2,000 checks in one stream run, 10,000 tracks, / one xargs file -b over the 2,000 names"
echo "   O: one-shot check, small folder, redirected streams, / head -c 1"
echo "   C: one-shot check of one track among 10,000 (upper-case host names, lower-case, 100,000) / head -c 1"
echo "   G: per check in one run, 10,000-entry / 10-entry folder"
echo "   F: the system calls of the 2,000 checks made alone (bench/check_calls_alone) / the same xargs file -b"
B=(); O=(); CU=(); CL=(); CH=(); G=(); F=()
for round in 1 2 3 4 5 6 7; do
  read -r b fb < <(compare "$round" 5 "$clean" "cd $work/big && $lapscope < $work/big.in" \
    "cd $work/big && xargs -a $work/big.list file -b")
  read -r fl ff < <(compare "$round" 5 "$clean" "cd $work/big && $calls_alone $work/big.list" \
    "cd $work/big && xargs -a $work/big.list file -b")
  read -r o ho < <(compare "$round" 300 "$none" "$(oneshot "$work/small" TRACK.TRK)" "$(head1 "$work/small" TRACK.TRK)")
  read -r cu hu < <(compare "$round" 300 "$none" "$(oneshot "$work/big" T05000.TRK)" "$(head1 "$work/big" T05000.TRK)")
  read -r cl hl < <(compare "$round" 300 "$none" "$(oneshot "$work/lower" T05000.TRK)" "$(head1 "$work/lower" t05000.trk)")
  read -r ch hh < <(compare "$round" 150 "$none" "$(oneshot "$work/huge" T50000.TRK)" "$(head1 "$work/huge" T50000.TRK)")
  read -r gb gt < <(compare "$round" 5 "$clean" "cd $work/big && $lapscope < $work/big.in" \
    "cd $work/ten && $lapscope < $work/ten.in")
  B+=("$(ratio "$b" "$fb")"); O+=("$(ratio "$o" "$ho")"); CU+=("$(ratio "$cu" "$hu")")
  CL+=("$(ratio "$cl" "$hl")"); CH+=("$(ratio "$ch" "$hh")"); G+=("$(ratio "$gb" "$gt")")
  F+=("$(ratio "$fl" "$ff")")
  printf 'round %d: B %s (%.1f / %.1f ms)  F %s (%.1f / %.1f ms)  O %s (%.3f / %.3f ms)  C %s (%.3f / %.3f)  lower %s (%.3f / %.3f)  100,000 %s (%.3f / %.3f)  G %s (%.1f / %.1f ms)\n' \
    "$round" "${B[-1]}" "$(ms "$b")" "$(ms "$fb")" "${F[-1]}" "$(ms "$fl")" "$(ms "$ff")" "${O[-1]}" "$(ms "$o")" "$(ms "$ho")" \
    "${CU[-1]}" "$(ms "$cu")" "$(ms "$hu")" "${CL[-1]}" "$(ms "$cl")" "$(ms "$hl")" \
    "${CH[-1]}" "$(ms "$ch")" "$(ms "$hh")" "${G[-1]}" "$(ms "$gb")" "$(ms "$gt")"
done
echo "B  stream run / one xargs file -b:     median $(median "${B[@]}")   (goal: at most 1.5)"
echo "F  the calls alone / xargs file -b:   median $(median "${F[@]}")   (what B cannot go below while each call stays)"
echo "O  one-shot / head -c 1:               median $(median "${O[@]}")   (goal: at most 1)"
echo "C  one-shot among 10,000 / head -c 1:  median $(median "${CU[@]}")   (goal: at most 1.5)"
echo "   lower-case host names:              median $(median "${CL[@]}")"
echo "   among 100,000:                      median $(median "${CH[@]}")"
echo "G  10,000-entry / 10-entry per check:  median $(median "${G[@]}")   (goal: at most 1.2)"

# The per-file figure: file once per name, as a user without lapscope would.
read -r b fp < <(compare 1 1 "$clean" "cd $work/big && $lapscope < $work/big.in" \
  "cd $work/big && xargs -a $work/big.list -n 1 file -b")
echo "B per file: stream run $(ms "$b") ms, file -b once per name $(ms "$fp") ms, ratio $(ratio "$b" "$fp")   (goal: at most 0.1)"

# System calls: steadier than wall time on a shared machine.
calls() {  # calls DIR INPUT ARGS...: system calls of one run (strace -c -f), the total; a log left as it is
  (cd "$1" && strace -c -f -o "$work/strace.txt" "$lapscope" "${@:3}" < "$2" >/dev/null)
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}
printf 'quit\r' > "$work/quit.in"
quit_only=$(calls "$work/big" "$work/quit.in")
rm -f "$work/big/RESULTS.TXT" "$work/ten/RESULTS.TXT"
stream_calls=$(calls "$work/big" "$work/big.in")
ten_calls=$(calls "$work/ten" "$work/ten.in")
echo "system calls per check in the stream run: $(awk -v a="$stream_calls" -v q="$quit_only" 'BEGIN { printf "%.1f", (a - q) / 2000 }') (10,000 entries), $(awk -v a="$ten_calls" -v q="$quit_only" 'BEGIN { printf "%.1f", (a - q) / 2000 }') (10 entries)"
(cd "$work/big" && rm -f RESULTS.TXT && strace -c -f -o "$work/strace.txt" "$lapscope" < "$work/big.in" >/dev/null)
sed -n '1,40p' "$work/strace.txt" | awk 'NR <= 2 || ($4 + 0 >= 2000) || /total/' 
for d in small big lower huge; do
  name=T05000.TRK; [ "$d" = small ] && name=TRACK.TRK; [ "$d" = huge ] && name=T50000.TRK
  echo "system calls of a one-shot check ($d): $(calls "$work/$d" "$work/key" "$name")"
done
# A log that is not there yet is proved missing by a stat of each of its spellings.
rm -f "$work/big/RESULTS.TXT"
echo "system calls of a one-shot check (big) that makes the log: $(calls "$work/big" "$work/key" T05000.TRK)"
mem_one=$(cd "$work/small" && median_peak "$work/key" "$lapscope" TRACK.TRK)
mem_head=$(cd "$work/small" && median_peak "$work/key" head -c 1 TRACK.TRK)
echo "peak memory: lapscope ${mem_one} KiB, head -c 1 ${mem_head} KiB, ratio $(ratio "$mem_one" "$mem_head")   (goal: at most 1.5)"

echo
echo "== A listing of *.* in a folder of 100,000 entries, through a pseudo-terminal"
cd "$work/huge"
# Each through its own pseudo-terminal of 80 x 25. Typed ahead, as a terminal
# would send them: the answers to the program's cursor query (script has no
# terminal to answer it), then a key, so that the key wait after the listing
# ends at once. ls gets the same input.
cat > "$work/list_lapscope.sh" <<SH
printf '\033[25;1R\033[?1;2cx' | TERM=xterm script -qfec "stty cols 80 rows 25; $lapscope '*.*'" /dev/null
SH
cat > "$work/list_ls.sh" <<SH
printf '\033[25;1R\033[?1;2cx' | TERM=xterm script -qfec "stty cols 80 rows 25; ls -U -1" /dev/null
SH
hyperfine -N --warmup 1 --runs 5 --export-json "$work/list.json" --output null \
  "sh $work/list_lapscope.sh" "sh $work/list_ls.sh" >/dev/null
lst=$(mean_of "$work/list.json" 0); ls=$(mean_of "$work/list.json" 1)
printf 'lapscope *.* %.1f ms, ls -U -1 %.1f ms\n' "$(ratio "$lst" 0.001)" "$(ratio "$ls" 0.001)"
echo "listing / ls -U -1: $(ratio "$lst" "$ls")   (goal: at most 1)"
(cd "$work/huge" && printf '\033[25;1R\033[?1;2cx' | script -qfec "stty cols 80 rows 25; /usr/bin/time -f '%M' -o $work/list.mem $lapscope '*.*'" /dev/null >/dev/null)
mem_list=$(tail -n 1 "$work/list.mem")
echo "peak memory of the listing: ${mem_list} KiB"

echo
echo "== CPU spent by a 5-second key wait"
cd "$work/small"
(printf '\033[25;1R\033[?1;2c'; sleep 5; printf x) | script -qfec "stty cols 80 rows 25; /usr/bin/time -f '%U %S' -o $work/wait.cpu $lapscope '/?'" /dev/null >/dev/null
read -r user sys < "$work/wait.cpu"
echo "lapscope: user ${user} s, system ${sys} s   (goal: under 0.01 s in all)"

echo
echo "== Inside the program (Google Benchmark)"
for b in print_char_bench renderer_bench dos_names_bench; do
  found=$(find "$build" -name "$b" -type f -perm -u+x | head -n 1)
  [ -n "$found" ] && "$found" --benchmark_min_time=0.2
done
