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
#   lose     takes the whole job, then fails (a print service gone mid-job)
#   stubborn ignores SIGTERM, takes nothing and waits with a child of its
#            own, whose pid goes to $LP_RECORD/child.<pid> (until killed)
#   leave    ignores SIGTERM, leaves its own process group for its parent's
#            (then writes $LP_RECORD/left.<pid>), takes nothing and waits
#            (until killed)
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
  lose) cat >/dev/null; exit 1 ;;
  stubborn) trap '' TERM; sleep 60 & echo $! >"$dir/child.$$"; wait ;;
  leave) exec perl -e '$SIG{TERM} = "IGNORE"; setpgrp(0, getpgrp(getppid())) or die;
    open(my $left, ">", $ARGV[0]) or die; close $left; sleep 60' "$dir/left.$$" ;;
esac
