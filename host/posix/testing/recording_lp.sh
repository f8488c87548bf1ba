#!/bin/sh
# A recording lp for the tests of the printer copy, put first on PATH as
# "lp". Each run writes its arguments to $LP_RECORD/args.<pid>, its pid to
# $LP_RECORD/pid.<pid>, and the job it was fed to $LP_RECORD/job.<pid> (once
# the job has ended: a test that sees the file sees the whole job).
# $LP_MODE chooses how it behaves:
#   print    (the default) takes the whole job and succeeds
#   refuse   takes nothing and fails at once, as lp without a destination
#   stall    takes nothing and waits (until it is killed)
#   fail     takes one byte, then fails
#   stop     takes one byte, then takes nothing more (until it is killed)
set -u
dir=${LP_RECORD:?}
:>"$dir/args.$$"
[ $# -eq 0 ] || printf '%s\n' "$@" >"$dir/args.$$"
echo $$ >"$dir/pid.$$"
case ${LP_MODE:-print} in
  print) cat >"$dir/part.$$" && mv "$dir/part.$$" "$dir/job.$$" ;;
  refuse) echo "lp: Error - no default destination available." >&2; exit 1 ;;
  stall) exec sleep 60 ;;
  fail) head -c 1 >/dev/null; exit 1 ;;
  stop) head -c 1 >/dev/null; exec sleep 60 ;;
esac
