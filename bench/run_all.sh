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
if [ ! -x "$build/app/lapscope" ] || [ ! -x "$build/bench/check_calls_alone" ] || [ ! -x "$build/bench/lookup_floor" ]; then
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
# Its median: one run that the machine delays moves a mean of a few runs of
# 100 ms by more than the gap being measured.
median_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"; }
# The median of five peak memory figures (KiB) of CMD with standard input from
# INPUT: the peak moves by a few pages from run to run.
median_peak() {  # median_peak INPUT CMD...
  local input=$1
  shift
  for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "$@" <"$input" 2>&1 >/dev/null | tail -n 1; done | sort -n | sed -n 3p
}

# Three name shapes, each in a folder of 10 entries, of 10,000 and of
# 100,000: host names as the program writes them (T05000.TRK), lower case
# with digits (t05000.trk), and all letters in lower case (monzarng.trk),
# whose DOS name has 2,048 spellings, the host's own the last in byte order.
# Each folder gets the stream run's script of 2,000 checks (every fifth
# name of a big folder, the ten names of a small one over and over) and a
# name to check one-shot in its middle.
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
def names(shape, n):
    if shape == "upper":
        return ["T%05d.TRK" % i for i in range(n)]
    if shape == "lower":
        return ["t%05d.trk" % i for i in range(n)]
    rng = random.Random(n)
    out, seen = [], set()
    while len(out) < n:
        name = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8)) + ".trk"
        if name not in seen and name != "monzarng.trk":
            seen.add(name)
            out.append(name)
    out[n // 2] = "monzarng.trk"
    return out
def script(typed):
    # Each check: the name and Enter, then one key for its verdict screen.
    return "".join("%s\r " % t for t in typed) + "quit\r"
for shape in ("upper", "lower", "letters"):
    for size, count in (("ten", 10), ("big", 10000), ("huge", 100000)):
        d = "%s/%s_%s" % (work, size, shape)
        os.mkdir(d)
        all_names = names(shape, count)
        for i, name in enumerate(all_names):
            with open(os.path.join(d, name), "wb") as f:
                f.write(bytes([(2, 3, 5, 4)[i % 4]]))
        typed = [n.upper() for n in (all_names[::5] if count > 10 else all_names * 200)][:2000]
        open(d + ".in", "w").write(script(typed))
        open(d + ".list", "w").write("\n".join(typed) + "\n")
        open(d + ".name", "w").write(all_names[count // 2] + "\n")
PY
mkdir -p "$work/small" && printf '\005track' > "$work/small/TRACK.TRK"
printf ' ' > "$work/key"

# One comparison of hyperfine: the medians of the commands, in the order
# given, on one line. Each command runs through the shell, whose start
# hyperfine subtracts, so that each gets the same redirection. Runs of about
# a millisecond drift with the machine by more than the gap between two
# commands: every other round runs them in the reverse order.
compare() {  # compare ROUND RUNS PREPARE CMD...
  local round=$1 runs=$2 prepare=$3
  shift 3
  local n=$# order=() args=() means=() i k
  for ((i = 0; i < n; i++)); do
    if [ $((round % 2)) = 1 ]; then order+=("$i"); else order+=("$((n - 1 - i))"); fi
  done
  local cmds=("$@")
  for i in "${order[@]}"; do args+=("${cmds[$i]}"); done
  hyperfine --warmup 3 --runs "$runs" --export-json "$work/cmp.json" --output null --prepare "$prepare" \
    "${args[@]}" >/dev/null 2>&1
  for ((k = 0; k < n; k++)); do
    for ((i = 0; i < n; i++)); do
      if [ "${order[$i]}" = "$k" ]; then means+=("$(median_of "$work/cmp.json" "$i")"); fi
    done
  done
  echo "${means[*]}"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s to %s", a, b }'; }
ms() { ratio "$1" 0.001; }

oneshot() {  # oneshot DIR NAME: a one-shot check there, one key on standard input
  echo "cd $1 && $lapscope $2 < $work/key"
}
head1() { echo "cd $1 && head -c 1 $2 < $work/key"; }
stream() { echo "cd $work/$1 && $lapscope < $work/$1.in"; }
# The stream runs start from no log; a one-shot check finds the log that
# the checks before it left, as in a folder where one checks one track after
# another (a missing log, of 1,024 spellings, costs one read of the folder).
clean="rm -f $work/big_upper/RESULTS.TXT $work/big_lower/RESULTS.TXT $work/big_letters/RESULTS.TXT"
clean+=" $work/ten_upper/RESULTS.TXT $work/ten_lower/RESULTS.TXT $work/ten_letters/RESULTS.TXT"
none=true
big=$work/big_upper
floor=$build/bench/lookup_floor
shapes=(upper lower letters)

echo "== Checks against their peers: 7 rounds, the order reversed every other round"
echo "   B: 2,000 checks in one stream run, 10,000 tracks, / one xargs file -b over the 2,000 names"
echo "   F: the system calls of the 2,000 checks made alone (bench/check_calls_alone) / the same xargs file -b"
echo "   O: one-shot check, small folder, redirected streams, / head -c 1"
echo "   C: one-shot check of one track among 10,000 and among 100,000, each name shape / head -c 1"
echo "   G: per check in one stream run, 10,000-entry / 10-entry folder, each name shape"
echo "   G floor: the 10-entry run, plus what 2,000 distinct tracks cost more than ten (the upper-case runs,"
echo "      whose lookups read no folder), plus one read of the shape's folder (bench/lookup_floor), / the"
echo "      10-entry run: what a check of a shape whose folder must be read costs at least"
echo "   floor: the all-letters C with one read of the folder alone (bench/lookup_floor), the way the program takes"
echo "      for a name of more than 64 spellings, in place of its own"
declare -A C CH G GF
B=(); O=(); F=(); FLOOR=(); LETTERS=(); ABOVE=(); WAY_S=(); WAY_R=()
for round in 1 2 3 4 5 6 7; do
  read -r b fb < <(compare "$round" 5 "$clean" "$(stream big_upper)" "cd $big && xargs -a $big.list file -b")
  read -r fl ff < <(compare "$round" 5 "$clean" "cd $big && $calls_alone $big.list" "cd $big && xargs -a $big.list file -b")
  read -r o ho < <(compare "$round" 300 "$none" "$(oneshot "$work/small" TRACK.TRK)" "$(head1 "$work/small" TRACK.TRK)")
  B+=("$(ratio "$b" "$fb")"); F+=("$(ratio "$fl" "$ff")"); O+=("$(ratio "$o" "$ho")")
  line=$(printf 'round %d: B %s (%.1f / %.1f ms)  F %s  O %s (%.3f / %.3f ms)' "$round" "${B[-1]}" "$(ms "$b")" \
    "$(ms "$fb")" "${F[-1]}" "${O[-1]}" "$(ms "$o")" "$(ms "$ho")")
  for shape in "${shapes[@]}"; do
    name=$(cat "$work/big_$shape.name")
    hname=$(cat "$work/huge_$shape.name")
    read -r c hc < <(compare "$round" 300 "$none" "$(oneshot "$work/big_$shape" "${name^^}")" \
      "$(head1 "$work/big_$shape" "$name")")
    read -r ch hh < <(compare "$round" 150 "$none" "$(oneshot "$work/huge_$shape" "${hname^^}")" \
      "$(head1 "$work/huge_$shape" "$hname")")
    read -r gb gt gu gtu gr gn < <(compare "$round" 10 "$clean" "$(stream "big_$shape")" "$(stream "ten_$shape")" \
      "$(stream big_upper)" "$(stream ten_upper)" "$floor read $work/big_$shape $name" \
      "$floor none $work/big_$shape $name")
    C[$shape]+=" $(ratio "$c" "$hc")"
    CH[$shape]+=" $(ratio "$ch" "$hh")"
    G[$shape]+=" $(ratio "$gb" "$gt")"
    GF[$shape]+=" $(awk -v u="$gu" -v tu="$gtu" -v r="$gr" -v n="$gn" -v t="$gt" \
      'BEGIN { printf "%.2f", (t + u - tu + r - n) / t }')"
    line+=$(printf '\n  %s: C %s (%.2f / %.2f ms)  100,000 %s (%.2f / %.2f ms)  G %s (%.0f / %.0f ms), floor %s' \
      "$shape" "$(ratio "$c" "$hc")" "$(ms "$c")" "$(ms "$hc")" "$(ratio "$ch" "$hh")" "$(ms "$ch")" "$(ms "$hh")" \
      "$(ratio "$gb" "$gt")" "$(ms "$gb")" "$(ms "$gt")" "${GF[$shape]##* }")
  done
  # The floor of the all-letters check: the upper-case check of a folder of
  # the same size, whose lookup is one stat, plus one read of the folder
  # (less the folder's open alone), the way the program takes for a name of
  # so many spellings; all in one run with the check, the stats beside it.
  lf=$work/big_letters
  name=$(cat "$lf.name")
  read -r c hc cu ws wr wn < <(compare "$round" 200 "$none" "$(oneshot "$lf" "${name^^}")" \
    "$(head1 "$lf" "$name")" "$(oneshot "$big" T05000.TRK)" "$floor stats $lf $name" \
    "$floor read $lf $name" "$floor none $lf $name")
  FLOOR+=("$(awk -v cu="$cu" -v w="$wr" -v n="$wn" -v h="$hc" 'BEGIN { printf "%.2f", (cu + w - n) / h }')")
  LETTERS+=("$(ratio "$c" "$hc")")
  ABOVE+=("$(ratio "${LETTERS[-1]}" "${FLOOR[-1]}")")
  WAY_S+=("$(awk -v a="$ws" -v n="$wn" 'BEGIN { printf "%.2f", (a - n) * 1000 }')")
  WAY_R+=("$(awk -v a="$wr" -v n="$wn" 'BEGIN { printf "%.2f", (a - n) * 1000 }')")
  line+=$(printf '\n  floor %s, the check %s in the same run (the ways alone: stats %s ms, read %s ms)' \
    "${FLOOR[-1]}" "${LETTERS[-1]}" "${WAY_S[-1]}" "${WAY_R[-1]}")
  echo "$line"
done
echo "B  stream run / one xargs file -b:        median $(median "${B[@]}") ($(spread "${B[@]}"))   (reported, no goal)"
echo "F  the calls alone / xargs file -b:      median $(median "${F[@]}") ($(spread "${F[@]}"))   (what B cannot go below while each call stays)"
echo "O  one-shot / head -c 1:                  median $(median "${O[@]}") ($(spread "${O[@]}"))   (goal: at most 1)"
for shape in "${shapes[@]}"; do
  # shellcheck disable=SC2086 # the rounds' figures, split
  {
    echo "C  $shape, among 10,000 / head -c 1:    median $(median ${C[$shape]}) ($(spread ${C[$shape]}))"
    echo "C  $shape, among 100,000 / head -c 1:   median $(median ${CH[$shape]}) ($(spread ${CH[$shape]}))"
    echo "G  $shape, 10,000 / 10 entries a check: median $(median ${G[$shape]}) ($(spread ${G[$shape]}))   (goal: at most 1.1)"
    echo "   its floor with one read of the folder: median $(median ${GF[$shape]}) ($(spread ${GF[$shape]}))"
  }
done
echo "C  letters, in the floor's run:           median $(median "${LETTERS[@]}") ($(spread "${LETTERS[@]}")), floor $(median "${FLOOR[@]}") ($(spread "${FLOOR[@]}"))"
echo "   the check / its floor, each round:     median $(median "${ABOVE[@]}") ($(spread "${ABOVE[@]}"))   (goal: at most 1.1)"
echo "   the ways alone: stats of the earlier spellings $(median "${WAY_S[@]}") ms, one read of the folder $(median "${WAY_R[@]}") ms"

# The per-file figure: file once per name, as a user without lapscope would.
read -r b fp < <(compare 1 1 "$clean" "$(stream big_upper)" "cd $big && xargs -a $big.list -n 1 file -b")
echo "B per file: stream run $(ms "$b") ms, file -b once per name $(ms "$fp") ms, ratio $(ratio "$b" "$fp")   (goal: at most 0.1)"

# System calls: steadier than wall time on a shared machine.
calls() {  # calls DIR INPUT ARGS...: system calls of one run (strace -c -f), the total; a log left as it is
  (cd "$1" && strace -c -f -o "$work/strace.txt" "$lapscope" "${@:3}" < "$2" >/dev/null)
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}
printf 'quit\r' > "$work/quit.in"
quit_only=$(calls "$big" "$work/quit.in")
eval "$clean"
stream_calls=$(calls "$big" "$big.in")
ten_calls=$(calls "$work/ten_upper" "$work/ten_upper.in")
echo "system calls per check in the stream run: $(awk -v a="$stream_calls" -v q="$quit_only" 'BEGIN { printf "%.1f", (a - q) / 2000 }') (10,000 entries), $(awk -v a="$ten_calls" -v q="$quit_only" 'BEGIN { printf "%.1f", (a - q) / 2000 }') (10 entries)"
(cd "$big" && rm -f RESULTS.TXT && strace -c -f -o "$work/strace.txt" "$lapscope" < "$big.in" >/dev/null)
sed -n '1,40p' "$work/strace.txt" | awk 'NR <= 2 || ($4 + 0 >= 2000) || /total/' 
echo "system calls of a one-shot check (small): $(calls "$work/small" "$work/key" TRACK.TRK)"
for d in big_upper big_lower big_letters huge_upper huge_lower huge_letters; do
  name=$(cat "$work/$d.name")
  echo "system calls of a one-shot check ($d): $(calls "$work/$d" "$work/key" "${name^^}")"
done
# A log that is not there yet, of 1,024 spellings, is proved missing by one read of the folder.
rm -f "$big/RESULTS.TXT"
echo "system calls of a one-shot check (big_upper) that makes the log: $(calls "$big" "$work/key" T05000.TRK)"
mem_one=$(cd "$work/small" && median_peak "$work/key" "$lapscope" TRACK.TRK)
mem_head=$(cd "$work/small" && median_peak "$work/key" head -c 1 TRACK.TRK)
echo "peak memory: lapscope ${mem_one} KiB, head -c 1 ${mem_head} KiB, ratio $(ratio "$mem_one" "$mem_head")   (goal: at most 1.5)"

echo
echo "== A listing of *.* in a folder of 100,000 entries, through a pseudo-terminal"
cd "$work/huge_upper"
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
(cd "$work/huge_upper" && printf '\033[25;1R\033[?1;2cx' | script -qfec "stty cols 80 rows 25; /usr/bin/time -f '%M' -o $work/list.mem $lapscope '*.*'" /dev/null >/dev/null)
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
