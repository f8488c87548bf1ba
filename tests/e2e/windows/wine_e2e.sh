#!/bin/sh
# End-to-end runs of the real lapscope.exe under Wine in a tmux pane of
# 80x25, one case a run:
#
#   wine_e2e.sh CASE                   checks the case against expected/
#   wine_e2e.sh --record CASE PROGRAM  writes expected/ from the run of
#                                      PROGRAM (the Linux build's lapscope,
#                                      whose screens and files the Windows
#                                      build must give byte for byte)
#
# Environment: LAPSCOPE_EXE (lapscope.exe), LAPSCOPE_WINE_RUN (the build's
# wine-run), LAPSCOPE_HOLD_LOCK (hold_lock.exe), LAPSCOPE_NO_HANDLES
# (no_handles.exe), LAPSCOPE_CONSOLE_SIZE (console_size.exe), LAPSCOPE_SAMPLES
# (samples/), LAPSCOPE_WORK (a folder for the runs' folders). A case types its command at a shell's prompt, waits for
# texts on the pane, sends keys and compares the pane, RESULTS.TXT and the
# redirected streams with expected/CASE.*.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected
record=
if [ "$1" = --record ]; then
  record=$3
  shift
fi
case_name=$1

work=$(mktemp -d "${LAPSCOPE_WORK:-${TMPDIR:-/tmp}}/wine-e2e.XXXXXX")
socket=lapscope-wine-$$
holder=
socket_path=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # kill-server leaves the socket file behind; every run would add one.
  [ -z "$socket_path" ] || rm -f "$socket_path"
  # A lock holder still running lets go and ends before its folder goes.
  if [ -n "$holder" ]; then
    touch "$work/run/RESULTS.TXT.release"
    wait "$holder" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The folder the program runs in: the samples, and `lapscope` on the PATH,
# which records its process id for the cases that send it a signal.
mkdir "$work/run" "$work/bin"
cp "$LAPSCOPE_SAMPLES"/*.TRK "$work/run/"
if [ -n "$record" ]; then
  printf '#!/bin/sh\necho $$ >"%s/pid"\nexec "%s" "$@"\n' "$work" "$record" >"$work/bin/lapscope"
else
  printf '#!/bin/sh\necho $$ >"%s/pid"\nexec "%s" "%s" "$@"\n' "$work" "$LAPSCOPE_WINE_RUN" "$LAPSCOPE_EXE" \
    >"$work/bin/lapscope"
fi
case $case_name in
  scroll | resize_*)
    # The resize cases resize the console with the pane: the program runs
    # under console_size.exe, which notes its process id.
    [ -n "$record" ] || printf '#!/bin/sh\nexec "%s" "%s" run "%s" "%s" "$@"\n' "$LAPSCOPE_WINE_RUN" \
      "$LAPSCOPE_CONSOLE_SIZE" "$(printf 'Z:%s\n' "$work/winpid" | tr / '\\\\')" \
      "$(printf 'Z:%s\n' "$LAPSCOPE_EXE" | tr / '\\\\')" >"$work/bin/lapscope"
    ;;
esac
chmod +x "$work/bin/lapscope"

# 80x25; the narrow case's pane has 60 columns (the 40-column page).
columns=80
[ "$case_name" != narrow ] || columns=60
tmux -L "$socket" -f /dev/null set -g status off \; new-session -d -s e2e -x $columns -y 25 -c "$work/run" \
  "exec env -i TERM=\"\$TERM\" HOME='$work/run' PATH='$work/bin:/usr/local/bin:/usr/bin:/bin' LANG=C.UTF-8 PS1='\$ ' /bin/sh"

# The Windows path of a file, as Wine's drive Z: reaches it.
winepath_of() { printf 'Z:%s\n' "$1" | tr / '\\\\'; }
socket_path=$(tmux -L "$socket" display-message -p -t e2e '#{socket_path}')
pane() { tmux -L "$socket" capture-pane -p -t e2e; }
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }
type_line() { keys -l "$1" && keys Enter; }
# Waits until a row of the pane matches the extended regular expression,
# pressing the key (if one is given) again every half second: the closing wait
# drops the keys of its first moments. A run that never shows it fails
# after a minute, with the pane.
until_shown() {
  tries=0
  until pane | grep -qE -- "$1"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "the pane never showed: $1" >&2
      pane >&2
      exit 1
    fi
    [ -z "${2-}" ] || [ $((tries % 5)) -ne 1 ] || keys "$2"
    sleep 0.1
  done
}
wait_for() { until_shown "$1"; }
# Waits until the pane's terminal echoes no more, before the first key for
# the program: the Linux build takes its terminal into raw mode at its
# start, but Wine's terminal console only at the program's first wait for a
# key. A key typed before that is echoed by the terminal itself, behind the
# console's back, and what the console draws next lands that many columns
# further on (`? V10V10*Break*`).
until_raw() {
  tty=$(tmux -L "$socket" display-message -p -t e2e '#{pane_tty}')
  tries=0
  until stty -F "$tty" -a | grep -qw -- '-echo'; do
    tries=$((tries + 1))
    [ $tries -le 600 ] || { echo "the pane's terminal still echoes" >&2; exit 1; }
    sleep 0.1
  done
}
press_until() { until_shown "$2" "$1"; }
failed=0
# Compares a snapshot (or a file of the run) with expected/CASE.NAME; with
# --record, writes it. The run's own folder, whose name is made anew for
# every run, is shown as C:\<run> wherever its DOS path appears (also where
# a deep folder made C: rooted at it, C:\ alone), and the free bytes of its
# disk as <free>.
# A third argument: a file to compare with in place of expected/CASE.NAME.
check() {
  name=$1 file=$2 want=${3:-$expected/$case_name.$name}
  perl -pe 's/C:\\[^ ]*\\RUN(\\[^ \r]*)?/C:\\<run>/g; s/^C:\\(\r?)$/C:\\<run>$1/; s/^ *\d+ Bytes free/ <free> Bytes free/' \
    "$file" >"$file.shown"
  mv "$file.shown" "$file"
  if [ -n "$record" ]; then
    cp "$file" "$expected/$case_name.$name"
  elif ! cmp -s "$file" "$want"; then
    echo "$case_name.$name differs from $want:" >&2
    diff "$want" "$file" >&2 || true
    od -c "$file" | head -20 >&2
    failed=1
  fi
}
snapshot() { pane >"$work/$1" && check "$1" "$work/$1"; }
# Enter on the name typed at the prompt, its verdict, a key back to the
# prompt and QUIT: the verdict, the end and the log compared.
enter_verdict_quit() {
  keys Enter
  wait_for 'Press any key to continue[.][.][.]'
  snapshot pane.verdict
  keys Space
  wait_for '^[?]'
  type_line QUIT
  wait_for '^rc=[0-9]'
  snapshot pane.end
  check RESULTS.TXT "$work/run/RESULTS.TXT"
}
# Resizes the pane and, under Wine, the program's console with it. tmux
# gives its pane's terminal the new size a moment later: the keys that
# follow wait until the terminal has it (and its programs their SIGWINCH).
resize() {
  tmux -L "$socket" resize-window -t e2e -x "$1" -y "$2"
  tty=$(tmux -L "$socket" display-message -p -t e2e '#{pane_tty}')
  tries=0
  until [ "$(stty -F "$tty" size)" = "$2 $1" ]; do
    tries=$((tries + 1))
    [ $tries -le 600 ] || { echo "the pane's terminal never got the size $1x$2" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$record" ] || "$LAPSCOPE_WINE_RUN" "$LAPSCOPE_CONSOLE_SIZE" set "$(winepath_of "$work/winpid")" "$1" "$2" ||
    { echo "the console could not be resized to $1x$2" >&2; exit 1; }
}
# A snapshot of a screen that a resize draws again, with no key to show when
# it is done: once the pane is what expected/ has (half a minute at most,
# then it is compared as it is: a case has two minutes); recorded once the
# pane stays the same for a second.
snapshot_redrawn() {
  tries=0
  if [ -n "$record" ]; then
    pane >"$work/$1.last"
    until sleep 1 && pane >"$work/$1" && cmp -s "$work/$1" "$work/$1.last"; do cp "$work/$1" "$work/$1.last"; done
  else
    until pane >"$work/$1" && cmp -s "$work/$1" "$expected/$case_name.$1"; do
      tries=$((tries + 1))
      [ $tries -le 300 ] || break
      sleep 0.1
    done
  fi
  check "$1" "$work/$1"
}

wait_for '^[$]'
case $case_name in
  verdict | narrow | not_found | syntax | device_con | device_nul | device_lpt1 | device_in_path)
    case $case_name in
      verdict | narrow) track=V103.TRK ;;
      not_found) track=NOFILE.TRK ;;
      syntax) track=/? ;;
      device_con) track=CON ;;
      device_nul) track=NUL.TRK ;;
      device_lpt1) track=lpt1 ;;
      device_in_path) track='AUX\COM1.TRK' ;;
    esac
    type_line "lapscope '$track'; echo rc=\$?"
    wait_for 'Press any key to exit[.][.][.]'
    snapshot pane.waiting
    until_raw
    keys Space
    wait_for '^rc=[0-9]'
    snapshot pane.end
    [ -f "$work/run/RESULTS.TXT" ] || : >"$work/run/RESULTS.TXT"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  redirected)
    # Both streams redirected: no screen, the bytes in the file.
    type_line "lapscope V105.TRK </dev/null >out.txt 2>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  piped)
    # Typed names from a pipe, the screen on the pane.
    type_line "printf 'V102.TRK\\rBADTRACK.TRK\\r\\r' | lapscope; echo rc=\$?"
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  seekable_input)
    # Names from a file (a name, a key for its verdict, QUIT): the program
    # takes what it needs and leaves the file right after the last byte
    # taken, for the next command.
    printf 'V102.TRK\r QUIT\rTHE REST\n' >"$work/run/names.txt"
    type_line "{ lapscope >out.txt; cat >rest.txt; } <names.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    check rest.txt "$work/run/rest.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  interactive)
    # The prompt cycle with the editor's keys: a name typed with slips,
    # mended by Left, Backspace, Right and Delete, then QUIT. (Wine's
    # terminal console passes no Home or End from tmux.)
    type_line "lapscope; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    keys -l 'V10X5.TRKZ'
    keys Left Left Left Left Left Left BSpace Right Right Right Right Right Delete
    wait_for '^[?] V105[.]TRK$'
    snapshot pane.typed
    enter_verdict_quit
    ;;
  break)
    # Break from outside while the prompt waits for a line: under Wine a
    # SIGINT is the console's CTRL_C_EVENT (Wine's terminal console cannot
    # raise a control event of its own), on Linux it is the signal itself.
    type_line "lapscope; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    keys -l 'V10'
    # The Break comes once the line shows what was typed, not after a guess
    # of how long a loaded machine takes to show it.
    wait_for '^[?] V10'
    kill -INT "$(cat "$work/pid")"
    wait_for '^Hit any key to return to system'
    snapshot pane.break
    press_until Space '^rc=[0-9]'
    snapshot pane.end
    ;;
  odd_name)
    # A name outside code page 437, in a folder of its own, in the listing:
    # on Linux by the alias of the program's rule; on Windows by the short
    # name that the file system keeps for it (under Wine, Wine's own, which
    # winepath -s tells), in the same place of the same screen.
    mkdir "$work/run/odd"
    odd=$work/run/odd/$(printf 'tr\303\242ck \342\234\223.trk')
    printf '\005' >"$odd"
    type_line "cd odd && lapscope '*.TRK' </dev/null >out.txt 2>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    want=$expected/$case_name.out.txt
    if [ -z "$record" ]; then
      kept=$("$LAPSCOPE_WINE_RUN" winepath -s "$odd" | sed 's|.*/||')
      [ ${#kept} -eq 12 ] || { echo "Wine keeps no 8.3 name for the file: $kept" >&2; exit 1; }
      perl -pe "s/^TR\\x83CK_~1\\.TRK/$kept/" "$want" >"$work/want.out.txt"
      want=$work/want.out.txt
    fi
    check out.txt "$work/run/odd/out.txt" "$want"
    check err.txt "$work/run/odd/err.txt"
    ;;
  marks)
    # The file system's marks in a listing: hidden and system files are
    # left out. Under Wine HID.TRK is marked hidden and SYS.TRK system (by
    # Wine's attrib); on Linux, which keeps no marks, they are not made. A
    # dot name is hidden on both (Wine marks it so).
    mkdir "$work/run/marks" "$work/run/marks/SUB"
    printf '\005' >"$work/run/marks/.dot.trk"
    if [ -z "$record" ]; then
      printf '\005' >"$work/run/marks/HID.TRK"
      printf '\005' >"$work/run/marks/SYS.TRK"
      (cd "$work/run/marks" && "$LAPSCOPE_WINE_RUN" attrib +h HID.TRK && "$LAPSCOPE_WINE_RUN" attrib +s SYS.TRK) ||
        { echo "attrib failed" >&2; exit 1; }
    fi
    # The streams go outside the folder listed: one entry shown, whatever
    # order the directory yields its entries in.
    type_line "cd marks && lapscope '*.*' </dev/null >../out.txt 2>../err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    ;;
  long_path)
    # A track whose host path passes 260 characters: the program runs in
    # three folders that bring its working directory to about 245 (Wine
    # cannot start a program in one past 260) and names it by two more.
    n=$(((245 - ${#work} - 4) / 3 - 1))
    [ $n -ge 2 ] || { echo "the work folder $work is too deep for this case" >&2; exit 1; }
    deep=
    for i in 1 2 3; do deep=$deep$(printf "%0${n}d/" $i); done
    mkdir -p "$work/run/${deep}DIRECTO4/DIRECTO5"
    cp "$work/run/V105.TRK" "$work/run/${deep}DIRECTO4/DIRECTO5/"
    type_line "cd '$deep' && lapscope 'DIRECTO4\\DIRECTO5\\V105.TRK' </dev/null >out.txt 2>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/${deep}out.txt"
    check err.txt "$work/run/${deep}err.txt"
    check RESULTS.TXT "$work/run/${deep}RESULTS.TXT"
    ;;
  closed_streams)
    # No standard handles at all: nothing shown, the record written. On
    # Windows the program is started by CreateProcessW without any (Wine
    # itself fails when the descriptors 0 and 1 of its loader are closed).
    if [ -n "$record" ]; then
      type_line "lapscope V103.TRK <&- >&- 2>&-; echo rc=\$?"
    else
      type_line "'$LAPSCOPE_WINE_RUN' '$LAPSCOPE_NO_HANDLES' '$(winepath_of "$LAPSCOPE_EXE")' V103.TRK; echo rc=\$?"
    fi
    wait_for '^rc=[0-9]'
    pane | grep -qx 'rc=0' || { echo "the run without handles did not end with 0" >&2; pane >&2; failed=1; }
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  locked_log)
    # Another program holds RESULTS.TXT locked: a LockFileEx lock of
    # hold_lock.exe under Wine, an flock on Linux.
    if [ -n "$record" ]; then
      (cd "$work/run" && exec flock -x RESULTS.TXT sh -c \
        'touch RESULTS.TXT.held; while [ ! -e RESULTS.TXT.release ]; do sleep 0.1; done') &
    else
      (cd "$work/run" && exec "$LAPSCOPE_WINE_RUN" "$LAPSCOPE_HOLD_LOCK" RESULTS.TXT) &
    fi
    holder=$!
    tries=0
    until [ -e "$work/run/RESULTS.TXT.held" ]; do
      tries=$((tries + 1))
      [ $tries -le 600 ] || { echo "the lock was never held" >&2; exit 1; }
      sleep 0.1
    done
    # The line that tells why the log was not written goes to a file: it
    # names the run's folder, made anew for every run. It ends in CR LF on
    # Windows (a text stream of the C runtime), in LF on Linux.
    type_line "lapscope V103.TRK 2>../hint; echo rc=\$?"
    wait_for 'Press any key to exit[.][.][.]'
    snapshot pane.waiting
    until_raw
    keys Space
    wait_for '^rc=[0-9]'
    snapshot pane.end
    sed "s|$work|<work>|g; s|\r\$||" "$work/hint" >"$work/hint.shown"
    check hint "$work/hint.shown"
    touch "$work/run/RESULTS.TXT.release"
    wait $holder
    holder=
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  scroll)
    # The region scrolls: a run begun on the pane's bottom row (the start
    # rule's scroll), then names that the field rules refuse, each "Redo
    # from start" three rows further down, until the prompt passes row 24.
    # Then a pane of 20 rows shows the rows that hold the cursor, and one of
    # 25 the whole screen again.
    type_line "seq 30; lapscope; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    for _ in 1 2 3 4 5 6 7 8; do
      keys -l 'A,B'
      keys Enter
    done
    keys -l 'V1'
    wait_for '^[?] V1$'
    snapshot pane.scrolled
    resize 80 20
    keys -l '05'
    wait_for '^[?] V105$'
    snapshot pane.followed
    resize 80 25
    keys -l '.TRK'
    wait_for '^[?] V105[.]TRK$'
    snapshot pane.back
    enter_verdict_quit
    ;;
  resize_prompt)
    # The pane grows, then shrinks below 25 rows, while the prompt waits for
    # a line: the page placed again and drawn whole each time, the line
    # typed after each resize shown where the page is.
    type_line "lapscope; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    keys -l 'V10'
    wait_for '^[?] V10$'
    resize 100 30
    keys -l '5.TRK'
    wait_for '^[?] V105[.]TRK$'
    snapshot pane.grown
    resize 80 20
    keys BSpace
    wait_for '^[?] V105[.]TR$'
    snapshot pane.shrunk
    resize 80 25
    keys -l K
    wait_for '^[?] V105[.]TRK$'
    snapshot pane.back
    enter_verdict_quit
    ;;
  resize_verdict)
    # The pane grows, then shrinks below 25 rows, while the verdict waits
    # for its key; the run then ends as it would have.
    type_line "lapscope V103.TRK; echo rc=\$?"
    wait_for 'Press any key to exit[.][.][.]'
    until_raw
    resize 100 30
    snapshot_redrawn pane.grown
    resize 80 20
    snapshot_redrawn pane.shrunk
    keys Space
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  *)
    echo "no case $case_name" >&2
    exit 2
    ;;
esac
exit $failed
