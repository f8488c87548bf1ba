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
# wine-run), LAPSCOPE_WINEPREFIX (its prefix), LAPSCOPE_WINE_DRIVE_D (the
# folder that is the prefix's drive D:), LAPSCOPE_HOLD_LOCK
# (hold_lock.exe), LAPSCOPE_NO_HANDLES (no_handles.exe),
# LAPSCOPE_DRIVE_DIRECTORY (drive_directory.exe), LAPSCOPE_CONSOLE_SIZE
# (console_size.exe), LAPSCOPE_SAMPLES (samples/), LAPSCOPE_WORK (a folder
# for the runs' folders). A case types its command at a shell's prompt, waits for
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
held=RESULTS.TXT
socket_path=
mounted=
cleanup() {
  # A small file system mounted for a case goes with the case.
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
  tmux -L "$socket" kill-server 2>/dev/null || true
  # kill-server leaves the socket file behind; every run would add one.
  [ -z "$socket_path" ] || rm -f "$socket_path"
  # A lock holder still running lets go and ends before its folder goes.
  if [ -n "$holder" ]; then
    touch "$work/run/$held.release"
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

# 80x25; the narrow case's pane has 60 columns (the 40-column page), the
# short case's 24 rows (the terminal most shells open).
columns=80
rows=25
[ "$case_name" != narrow ] || columns=60
[ "$case_name" != short ] || rows=24
tmux -L "$socket" -f /dev/null set -g status off \; new-session -d -s e2e -x $columns -y $rows -c "$work/run" \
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
# disk as <free>. The drives are the host's own: under Wine the run's folder
# is on Z: (Wine's drive of the Linux files), where the Linux build, whose
# runs the expected files are, has C: alone; a DOS path on Z: is compared as
# the same path on C:.
# A third argument: a file to compare with in place of expected/CASE.NAME.
check() {
  name=$1 file=$2 want=${3:-$expected/$case_name.$name}
  drive=
  [ -n "$record" ] || drive='s/(^|[^A-Za-z])Z:\\/$1C:\\/g;'
  perl -pe "$drive"'s/C:\\[^ ]*\\RUN(\\[^ \r]*)?/C:\\<run>/g; s/^C:\\(\r?)$/C:\\<run>$1/; s/^ *\d+ Bytes free/ <free> Bytes free/' \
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
# The one-shot run's screens: its page waiting for the key, the key, the
# end with the shell's prompt after it.
one_shot_screens() {
  wait_for 'Press any key to exit[.][.][.]'
  snapshot pane.waiting
  until_raw
  keys Space
  wait_for '^rc=[0-9]'
  snapshot pane.end
}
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

# Makes the folder $1 a small file system of its own (64 KiB) and fills it:
# the samples in it, then one file of zeros until nothing more fits. The
# mount is made in the caller's own mount namespace, which the prefix's
# wineserver shares (it opens the files that the program under Wine opens).
# Where no file system can be mounted (no right to), the case is skipped
# with the reason, with the status 77.
full_disk_at() {
  mkdir "$1"
  if ! mount -t tmpfs -o size=64k tmpfs "$1" 2>"$work/mount.err"; then
    echo "skipped: no small file system can be mounted here: $(cat "$work/mount.err")" >&2
    exit 77
  fi
  mounted=$1
  cp "$LAPSCOPE_SAMPLES"/*.TRK "$1/"
  dd if=/dev/zero of="$1/FILLER.BIN" bs=4096 2>/dev/null || true
  dd if=/dev/zero of="$1/FILLER.BIN" bs=1 oflag=append conv=notrunc 2>/dev/null || true
}
# The line on standard error that tells why the log was not written, from
# the file $1: the run's folder shown as <work> (on Windows the host shows a
# path with its drive and backslashes, Z:\work\run\..., compared in the
# Linux form), the line end as LF (CR LF on Windows, a text stream of the C
# runtime), the system's words for the failure as <words> when $2 is
# "words" (Windows gives its own).
check_hint() {
  if [ -n "$record" ]; then
    sed "s|$work|<work>|g; s|\r\$||" "$1" >"$1.shown"
  else
    W="$(winepath_of "$work")" perl -pe 's/\Q$ENV{W}\E(\\\S*)/my $p = $1; $p =~ tr{\\}{\/}; "<work>$p"/ge; s/\r$//' \
      "$1" >"$1.shown"
  fi
  [ "${2-}" != words ] || sed -i 's/\(could not be written: \).*/\1<words>/' "$1.shown"
  check hint "$1.shown"
}
# Compares the hint lines in $work/hint with expected/CASE.hint: the line
# end as LF (CR LF on Windows), the run's folder as <run>, and the short name
# that Wine keeps for the file $1 (a Linux path or a Windows one, as
# winepath -s takes it) as <short>.
check_short_name_hint() {
  kept=$("$LAPSCOPE_WINE_RUN" winepath -s "$1" | sed 's|.*[/\\]||')
  [ ${#kept} -eq 12 ] || { echo "Wine keeps no 8.3 name for $1: $kept" >&2; exit 1; }
  K=$kept perl -pe 's/Z:\\\S*\\RUN\\/<run>\\/; s/\Q$ENV{K}\E/<short>/; s/\r$//' "$work/hint" >"$work/hint.shown"
  check hint "$work/hint.shown"
}
# Empties D: of the test prefix, a folder of the build tree
# (LAPSCOPE_WINE_DRIVE_D, made with the prefix: Wine knows no letter made
# while a server of the prefix runs, and the cases run side by side), and
# makes the folders named in it. The cases that use it take turns
# (RESOURCE_LOCK wine_drive_d).
map_drive_d() {
  if [ "$(readlink "$LAPSCOPE_WINEPREFIX/dosdevices/d:")" != "$LAPSCOPE_WINE_DRIVE_D" ]; then
    echo "the test prefix has no drive D: in $LAPSCOPE_WINE_DRIVE_D" >&2
    exit 1
  fi
  rm -rf "${LAPSCOPE_WINE_DRIVE_D:?}"/*
  for folder in "$@"; do mkdir -p "$LAPSCOPE_WINE_DRIVE_D/$folder"; done
}
# Another program holds the file $1 of the run's folder locked until the
# case ends or touches $1.release: a LockFileEx lock of hold_lock.exe under
# Wine, an flock on Linux. Returns once the lock is held.
hold_locked() {
  held=$1
  if [ -n "$record" ]; then
    (cd "$work/run" && exec flock -x "$1" sh -c \
      'touch "$0.held"; while [ ! -e "$0.release" ]; do sleep 0.1; done' "$1") &
  else
    (cd "$work/run" && exec "$LAPSCOPE_WINE_RUN" "$LAPSCOPE_HOLD_LOCK" "$1") &
  fi
  holder=$!
  tries=0
  until [ -e "$work/run/$1.held" ]; do
    tries=$((tries + 1))
    [ $tries -le 600 ] || { echo "the lock was never held" >&2; exit 1; }
    sleep 0.1
  done
}
# Waits until the file $1 has at least $3 (1 when not given) lines that
# match the extended regular expression $2; a run whose file never has them
# fails after a minute, with the end of the file.
until_in_file() {
  tries=0
  until [ "$(grep -cE -- "$2" "$1" 2>/dev/null)" -ge "${3:-1}" ] 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "$1 never had: $2" >&2
      od -c "$1" | tail -5 >&2
      exit 1
    fi
    sleep 0.1
  done
}
# Runs lapscope one-shot for every line of the file $1 (a track name), the
# streams redirected and appended to out.txt and err.txt beside it, each run
# headed by its name and closed by its status.
write_names_runner() {
  cat >"$work/bin/each_name" <<'RUNNER'
#!/bin/sh
while IFS= read -r name; do
  printf '== %s\n' "$name" >>out.txt
  lapscope "$name" </dev/null >>out.txt 2>>err.txt
  printf 'rc=%s\n' "$?" >>out.txt
done <"$1"
RUNNER
  chmod +x "$work/bin/each_name"
}

wait_for '^[$]'
case $case_name in
  verdict | narrow | short | not_found | syntax | device_con | device_nul | device_lpt1 | device_in_path | no_drive)
    case $case_name in
      verdict | narrow | short) track=V103.TRK ;;
      not_found) track=NOFILE.TRK ;;
      syntax) track=/? ;;
      device_con) track=CON ;;
      device_nul) track=NUL.TRK ;;
      device_lpt1) track=lpt1 ;;
      device_in_path) track='AUX\COM1.TRK' ;;
      no_drive)
        # A letter that no drive has (the test prefix has C: and Z:; the
        # Linux build C: alone).
        track='Q:V105.TRK'
        if [ -z "$record" ] && { [ -e "$LAPSCOPE_WINEPREFIX/dosdevices/q:" ] || [ -L "$LAPSCOPE_WINEPREFIX/dosdevices/q:" ]; }; then
          echo "the test prefix has a drive Q:" >&2
          exit 1
        fi
        ;;
    esac
    type_line "lapscope '$track'; echo rc=\$?"
    one_shot_screens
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
  hidden)
    # A hidden file named to a one-shot run: the line on standard error
    # tells why no search finds it, in Windows' words (its attributes).
    # HID.TRK is marked hidden by Wine's attrib, .dot.trk by Wine itself
    # (Windows leaves a dot name unmarked: the line then names its DOS
    # path). Linux keeps no marks and finds HID.TRK: the lines are Windows'
    # alone, expected/hidden.hint written by hand.
    [ -z "$record" ] || { echo "the hidden case has no Linux counterpart" >&2; exit 2; }
    printf '\005' >"$work/run/HID.TRK"
    printf '\005' >"$work/run/.dot.trk"
    (cd "$work/run" && "$LAPSCOPE_WINE_RUN" attrib +h HID.TRK) || { echo "attrib failed" >&2; exit 1; }
    type_line "for f in HID.TRK .dot.trk; do lapscope \$f </dev/null >/dev/null 2>>../hint; done; echo rc=\$?"
    wait_for '^rc=[0-9]'
    sed 's|\r$||' "$work/hint" >"$work/hint.shown"
    check hint "$work/hint.shown"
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
    # Another program holds RESULTS.TXT locked.
    hold_locked RESULTS.TXT
    # The line that tells why the log was not written goes to a file: it
    # names the run's folder, made anew for every run (check_hint).
    type_line "lapscope V103.TRK 2>../hint; echo rc=\$?"
    one_shot_screens
    check_hint "$work/hint"
    touch "$work/run/RESULTS.TXT.release"
    wait $holder
    holder=
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  full_disk)
    # The log's folder on a full disk, at the one-shot run's write-out: the
    # verdict, then "Disk full" (61) at the close, the record left out of
    # RESULTS.TXT whole (the file made empty, as on Linux).
    full_disk_at "$work/run/full"
    type_line "cd full && lapscope V103.TRK 2>../../hint; echo rc=\$?"
    wait_for 'Press any key to exit[.][.][.]'
    until_raw
    snapshot pane.waiting
    keys Space
    wait_for '^Hit any key to return to system'
    snapshot pane.report
    # The keys of the short pause before the wait are dropped.
    press_until Space '^rc=[0-9]'
    snapshot pane.end
    check_hint "$work/hint"
    cp "$work/run/full/RESULTS.TXT" "$work/RESULTS.TXT"
    check RESULTS.TXT "$work/RESULTS.TXT"
    ;;
  full_disk_prompt)
    # The same full disk at the interactive write-out: a name's verdict,
    # the failure of its record, then QUIT; nothing of the record in
    # RESULTS.TXT.
    full_disk_at "$work/run/full"
    type_line "cd full && lapscope 2>../../hint; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    type_line V103.TRK
    wait_for 'Press any key to continue[.][.][.]'
    snapshot pane.verdict
    keys Space
    wait_for 'TRACK FILE NOT FOUND!'
    wait_for 'Press any key to continue[.][.][.]'
    snapshot pane.failed
    keys Space
    wait_for '^[?]'
    type_line QUIT
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check_hint "$work/hint"
    cp "$work/run/full/RESULTS.TXT" "$work/RESULTS.TXT"
    check RESULTS.TXT "$work/RESULTS.TXT"
    ;;
  hostile_names)
    # Device names in every spelling, streams of a file, the long-path,
    # device-path and UNC prefixes, forward slashes, as tracks of one-shot
    # runs: never opened as devices, each a plain "not found". (Names with
    # spaces or quotes are left out: Windows gives the program its command
    # line as typed, quotes and all.)
    write_names_runner
    cat >"$work/names" <<'NAMES'
con
CON.TRK
con.trk
Con.Trk
COM9
com9.trk
LPT9
lpt1.trk
CONIN$
CONOUT$
conin$.trk
CLOCK$
NUL.
NUL..
NUL.TRK.
AUX:
CON:
PRN:V103.TRK
COM1:
X\NUL\Y.TRK
NUL\V103.TRK
CON\V103.TRK
.\NUL
..\NUL
V103.TRK.
V103.TRK..
V103.TRK::$DATA
V103.TRK:B
V103.TRK:B:$DATA
\\?\C:\V103.TRK
\\?\UNC\SERVER\SHARE\X.TRK
\\.\CON
\\.\C:
\\.\PhysicalDrive0
\\server\share\X.TRK
//server/share/X.TRK
V103/TRK
C:/V103.TRK
./V103.TRK
NAMES
    type_line "each_name ../names; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    if [ -n "$record" ]; then
      check err.txt "$work/run/err.txt"
    else
      # Windows takes a typed name as its own calls do, the dots at its end
      # taken off: the user who typed V103.TRK. meant V103.TRK, which the
      # check did not reach, and the line names it (Linux has no such
      # file). Written by hand, the run's folder shown as <run>.
      perl -pe 's/Z:\\\S*\\RUN\\/<run>\\/; s/\r$//' "$work/run/err.txt" >"$work/err.shown"
      check err.txt "$work/err.shown" "$expected/hostile_names.windows.err.txt"
    fi
    [ -f "$work/run/RESULTS.TXT" ] || : >"$work/run/RESULTS.TXT"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  typed_names)
    # Names typed at the prompt from a stream: device names with spaces and
    # dots, streams of a file, every byte from 0x80 to 0xFF, a line past the
    # editor's largest, then a track that is there and QUIT. Each verdict
    # waits for a key (the space after each line).
    perl -e 'print map("$_\r ", "CON", "CON ", " NUL", "NUL .TRK", "AUX:", "AUX.", "LPT1 ", "CONIN\$",
      "CLOCK\$ ", "X\\NUL\\Y.TRK", "NUL\\V103.TRK", "V103.TRK::\$DATA", "V103.TRK ", "V103.TRK.",
      "\\\\?\\C:\\V103.TRK", "\\\\server\\share\\X.TRK", join("", map(chr, 0x80 .. 0xFF)), "B" x 300,
      "v103.trk"), "QUIT\r"' >"$work/typed.bin"
    type_line "lapscope <../typed.bin >out.txt 2>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  device_files)
    # Files of the host whose names are device names (made on the Linux
    # side, seen through Wine's Z:): each is a track like any other, found
    # and checked, never the device; a folder NUL is a folder.
    printf '\005' >"$work/run/con.trk"
    printf '\003' >"$work/run/CON"
    printf '\002' >"$work/run/aux.trk"
    printf '\005' >"$work/run/com1.trk"
    printf '\003' >"$work/run/CLOCK\$"
    mkdir "$work/run/nul"
    cp "$work/run/V103.TRK" "$work/run/nul/"
    write_names_runner
    printf '%s\n' con.trk CON AUX.TRK COM1.TRK 'CLOCK$' 'NUL\V103.TRK' 'nul\v103.trk' >"$work/names"
    type_line "each_name ../names; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  results_folder)
    # RESULTS.TXT is a folder: the verdict shown, the log not written, the
    # line that tells why (in the system's own words, which are Windows'
    # there), the folder left as it was.
    mkdir "$work/run/RESULTS.TXT"
    type_line "lapscope V105.TRK </dev/null >out.txt 2>../hint; echo rc=\$?"
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check out.txt "$work/run/out.txt"
    check_hint "$work/hint" words
    [ -d "$work/run/RESULTS.TXT" ] && [ -z "$(ls -A "$work/run/RESULTS.TXT")" ] ||
      { echo "the folder RESULTS.TXT was changed" >&2; failed=1; }
    ;;
  typed_console)
    # Keys typed at the console's prompt: characters outside code page 437
    # (dropped, as the terminal's are on Linux) and inside it beyond ASCII,
    # a device name, then a line past the editor's largest (what does not
    # fit is not taken), each a plain "not found".
    type_line "lapscope; echo rc=\$?"
    wait_for '^[?]'
    until_raw
    keys -l "$(printf 'tr\342\202\254ck \303\251 \303\274 \342\226\221\317\200\342\224\274 \342\234\223 CON')"
    wait_for '^[?] .* CON$'
    snapshot pane.typed
    # The line taken: its screen (snapshot $1), a key, the next prompt.
    take_line() {
      keys Enter
      wait_for 'Press any key to continue[.][.][.]'
      snapshot "$1"
      keys Space
      wait_for '^[?]'
    }
    take_line pane.verdict
    keys -l "$(printf '%0300d' 0 | tr 0 C)"
    wait_for '^C{14}$'
    snapshot pane.long
    take_line pane.long_verdict
    type_line QUIT
    wait_for '^rc=[0-9]'
    snapshot pane.end
    [ -f "$work/run/RESULTS.TXT" ] || : >"$work/run/RESULTS.TXT"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  endless_input)
    # Standard input that never ends: a name, then keys for ever (yes).
    # What the run wrote to standard output (a file) reaches the file while
    # the keys keep coming, as the stream is read on (whoever feeds the
    # stream may wait for it): the verdict and the next prompt, before a
    # Break from outside ends the run. The keys that the prompt's line took
    # before the Break (as many as came, up to its largest) are shown as
    # <keys>.
    type_line "{ printf 'V103.TRK\\r'; yes; } | lapscope >out.txt 2>err.txt; echo rc=\$?"
    until_in_file "$work/run/out.txt" 'version 1[.]03 track file'
    until_in_file "$work/run/out.txt" '^Enter short filename' 2
    kill -INT "$(cat "$work/pid")"
    wait_for '^rc=[0-9]'
    perl -pi -e 's/^\? y+\*Break\*/? <keys>*Break*/' "$work/run/out.txt"
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  zero_input)
    # Standard input a device that gives bytes for ever without a wait
    # (/dev/zero, through Wine a character device read as a file): the
    # banner and the prompt reach the file of standard output as the
    # stream is read on, not only at the end, before a Break from outside
    # ends the run.
    type_line "lapscope </dev/zero >out.txt 2>err.txt; echo rc=\$?"
    until_in_file "$work/run/out.txt" '^Enter short filename'
    kill -INT "$(cat "$work/pid")"
    wait_for '^rc=[0-9]'
    check out.txt "$work/run/out.txt"
    check err.txt "$work/run/err.txt"
    [ ! -e "$work/run/RESULTS.TXT" ] || { echo "a record was written" >&2; failed=1; }
    ;;
  full_stdout)
    # Standard output a device that takes nothing (/dev/full, seen by Wine
    # as a file that is always full), one-shot and at the prompt: what
    # cannot be shown is lost without a word, as on the PC, and the records
    # are written whole.
    type_line "lapscope V103.TRK </dev/null >/dev/full 2>err.txt; printf 'V105.TRK\\r QUIT\\r' | lapscope >/dev/full 2>>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    snapshot pane.end
    check err.txt "$work/run/err.txt"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  locked_track)
    # Another program holds the track locked (a LockFileEx lock of
    # hold_lock.exe under Wine, an flock on Linux): the track is not read,
    # a plain "not found", and nothing is recorded.
    hold_locked V103.TRK
    type_line "lapscope V103.TRK; echo rc=\$?"
    one_shot_screens
    touch "$work/run/V103.TRK.release"
    wait $holder
    holder=
    [ -f "$work/run/RESULTS.TXT" ] || : >"$work/run/RESULTS.TXT"
    check RESULTS.TXT "$work/run/RESULTS.TXT"
    ;;
  other_drive)
    # Another drive: D: of the test prefix (map_drive_d), outside the run's
    # folder, which stays on Z:, the current drive. Its current directory D:\GAMES is kept in "=D:"
    # as cmd.exe keeps it (by drive_directory.exe). A name relative to that
    # directory, one from the drive's root, and a listing of the drive. The
    # Linux build has C: alone: these expected files are the Windows build's
    # own, read by hand.
    if [ -n "$record" ]; then
      echo "other_drive has no Linux run to record: its expected files are written by hand" >&2
      exit 2
    fi
    map_drive_d GAMES SUB
    cp "$work/run/V105.TRK" "$LAPSCOPE_WINE_DRIVE_D/GAMES/NAME.TRK"
    cp "$work/run/V103.TRK" "$LAPSCOPE_WINE_DRIVE_D/SUB/X.TRK"
    on_d="'$LAPSCOPE_WINE_RUN' '$LAPSCOPE_DRIVE_DIRECTORY' 'D:\\GAMES' '$(winepath_of "$LAPSCOPE_EXE")'"
    type_line "$on_d D:NAME.TRK </dev/null >name.txt 2>err.txt; $on_d 'D:\\SUB\\X.TRK' </dev/null >root.txt 2>>err.txt; $on_d 'D:*.TRK' </dev/null >listing.txt 2>>err.txt; echo rc=\$?"
    wait_for '^rc=[0-9]'
    for out in name root listing err; do check $out.txt "$work/run/$out.txt"; done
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
  long_name_hint | backslash_hint)
    # The file the user meant, named by a long name that the shell quotes
    # on the command line ("A long name.trk"), or by a path with a
    # backslash ("sub\long name.trk"): the command tail keeps the quotes as
    # typed, so no file is found, and the line on standard error names the
    # file's DOS path by the short name that the file system keeps (under
    # Wine, Wine's own, which winepath -s tells). Linux takes the backslash
    # as a plain byte and keeps no such short names: the expected lines are
    # Windows' own, written by hand, the run's folder shown as <run> and the
    # kept short name as <short>.
    [ -z "$record" ] || { echo "the $case_name case has no Linux counterpart" >&2; exit 2; }
    mkdir "$work/run/sub"
    if [ "$case_name" = long_name_hint ]; then
      meant='A long name.trk' host_file=$work/run/A\ long\ name.trk
    else
      meant='sub\long name.trk' host_file=$work/run/sub/long\ name.trk
    fi
    printf '\005' >"$host_file"
    type_line "lapscope '$meant' </dev/null >/dev/null 2>../hint; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check_short_name_hint "$host_file"
    ;;
  drive_hint)
    # A file on another drive, D: (mapped as in other_drive, its current
    # directory D:\GAMES), named by a long name relative to that directory
    # and by a path from its root in another case than the folder's: the
    # line names the DOS path on D:. Windows' alone, written by hand.
    [ -z "$record" ] || { echo "the drive_hint case has no Linux counterpart" >&2; exit 2; }
    map_drive_d GAMES
    printf '\005' >"$LAPSCOPE_WINE_DRIVE_D/GAMES/long name.trk"
    on_d="'$LAPSCOPE_WINE_RUN' '$LAPSCOPE_DRIVE_DIRECTORY' 'D:\\GAMES' '$(winepath_of "$LAPSCOPE_EXE")'"
    type_line "$on_d 'D:long name.trk' </dev/null >/dev/null 2>../hint; $on_d 'd:\\games\\long name.trk' </dev/null >/dev/null 2>>../hint; echo rc=\$?"
    wait_for '^rc=[0-9]'
    check_short_name_hint 'D:\GAMES\long name.trk'
    ;;
  several_files_hint)
    # Two tracks named at once: one name that is not found, and the line
    # that gives the loop of one run a track, cmd.exe's on Windows (the
    # Linux build gives the POSIX shell's: written by hand).
    [ -z "$record" ] || { echo "the several_files_hint case has no Linux counterpart" >&2; exit 2; }
    type_line "lapscope V105.TRK V103.TRK </dev/null >/dev/null 2>../hint; echo rc=\$?"
    wait_for '^rc=[0-9]'
    sed 's|\r$||' "$work/hint" >"$work/hint.shown"
    check hint "$work/hint.shown"
    ;;
  *)
    echo "no case $case_name" >&2
    exit 2
    ;;
esac
exit $failed
