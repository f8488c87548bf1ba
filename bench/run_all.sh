#!/usr/bin/env bash
# Runs every benchmark of lapscope and prints each figure as a ratio against
# its peer, measured side by side in one run.
#
#   bench/run_all.sh [build-dir]     (default: build/bench, configured with the bench preset)
#
# Needs hyperfine, file, script (util-linux) and GNU time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build/bench}" 2>/dev/null && pwd || echo "$root/build/bench")
if [ ! -x "$build/app/lapscope" ]; then
  cmake --preset bench -S "$root" >/dev/null
  cmake --build "$build" >/dev/null
fi
lapscope=$build/app/lapscope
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

echo "== One-shot check, small folder, redirected streams"
mkdir -p "$work/small" && cd "$work/small"
printf '\005track' > TRACK.TRK
printf ' ' > key
# Through the shell (whose start hyperfine subtracts), so that each gets the
# same redirection: one key on standard input ends the key wait at once.
# Runs of about a millisecond drift with the machine by more than the gap
# between the two: seven rounds, the order swapped every other one, and the
# median of the rounds' ratios.
ratios=()
for round in 1 2 3 4 5 6 7; do
  if [ $((round % 2)) = 1 ]; then
    hyperfine --warmup 20 --runs 200 --export-json "$work/oneshot.json" --output null \
      "$lapscope TRACK.TRK < key" "head -c 1 TRACK.TRK < key" "file -b TRACK.TRK < key" >/dev/null 2>&1
    one=$(mean_of "$work/oneshot.json" 0); head=$(mean_of "$work/oneshot.json" 1)
  else
    hyperfine --warmup 20 --runs 200 --export-json "$work/oneshot.json" --output null \
      "head -c 1 TRACK.TRK < key" "$lapscope TRACK.TRK < key" "file -b TRACK.TRK < key" >/dev/null 2>&1
    head=$(mean_of "$work/oneshot.json" 0); one=$(mean_of "$work/oneshot.json" 1)
  fi
  file=$(mean_of "$work/oneshot.json" 2)
  ratios+=("$(ratio "$one" "$head")")
  printf 'round %d: lapscope %.3f ms, head -c 1 %.3f ms, file -b %.3f ms\n' "$round" \
    "$(ratio "$one" 0.001)" "$(ratio "$head" 0.001)" "$(ratio "$file" 0.001)"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n 4p)
echo "one-shot / head -c 1: median $median of ${ratios[*]}   (goal: at most 1)"
echo "one-shot / file -b:   $(ratio "$one" "$file") (last round)"
mem_one=$(median_peak key "$lapscope" TRACK.TRK)
mem_head=$(median_peak key head -c 1 TRACK.TRK)
echo "peak memory: lapscope ${mem_one} KiB, head -c 1 ${mem_head} KiB, ratio $(ratio "$mem_one" "$mem_head")   (goal: at most 1.5)"

echo
echo "== 2,000 checks in one interactive run through standard input"
make_folder() {  # make_folder DIR COUNT: COUNT track files T0.TRK ... in DIR
  mkdir -p "$1"
  python3 - "$1" "$2" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(os.path.join(d, "T%d.TRK" % i), "wb") as f:
        f.write(bytes([(2, 3, 5, 4)[i % 4]]))
PY
}
make_folder "$work/big" 10000
make_folder "$work/ten" 10
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def script(names):
    # Each check: the name and Enter, then one key for its verdict screen.
    return "".join("%s\r " % n for n in names) + "quit\r"
big = ["T%d.TRK" % (i * 5) for i in range(2000)]
ten = ["T%d.TRK" % (i % 10) for i in range(2000)]
open(work + "/big.in", "w").write(script(big))
open(work + "/ten.in", "w").write(script(ten))
open(work + "/big.list", "w").write("\n".join(big) + "\n")
PY
cd "$work/big"
hyperfine -N --warmup 1 --runs 3 --export-json "$work/stream.json" --output null \
  --prepare "rm -f $work/big/RESULTS.TXT $work/ten/RESULTS.TXT" \
  "sh -c 'cd $work/big && $lapscope < $work/big.in'" \
  "sh -c 'cd $work/big && xargs -a $work/big.list -n 1 file -b'" \
  "sh -c 'cd $work/big && xargs -a $work/big.list file -b'" \
  "sh -c 'cd $work/ten && $lapscope < $work/ten.in'" >/dev/null
big=$(mean_of "$work/stream.json" 0); fileb=$(mean_of "$work/stream.json" 1)
filebatch=$(mean_of "$work/stream.json" 2); ten=$(mean_of "$work/stream.json" 3)
printf 'lapscope (10,000 files) %.1f ms, file -b once per file %.1f ms, one file -b for all %.1f ms, lapscope (10 files) %.1f ms\n' \
  "$(ratio "$big" 0.001)" "$(ratio "$fileb" 0.001)" "$(ratio "$filebatch" 0.001)" "$(ratio "$ten" 0.001)"
echo "stream run / file -b per file:  $(ratio "$big" "$fileb")   (goal: at most 0.1)"
echo "stream run / one file -b:       $(ratio "$big" "$filebatch")"
echo "10,000-entry / 10-entry folder: $(ratio "$big" "$ten")   (goal: at most 2)"

echo
echo "== A listing of *.* in a folder of 100,000 entries, through a pseudo-terminal"
make_folder "$work/huge" 100000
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
