#!/usr/bin/env bash
# scripts/test's stages: each is a configure, a build and a test preset of
# CMakePresets.json (a stage added to its table without them would fail only
# when that stage runs), and a stage it does not have is refused before
# anything runs.
#   check_test_stages.sh [<cmake> <ctest>]
set -euo pipefail
cmake=${1:-cmake}
ctest=${2:-ctest}
cd "$(dirname "$0")/../.."
fail() { echo "$@"; exit 1; }

listed=$(scripts/test --list)
stages=$(awk '{ print $1 }' <<<"$listed")
[ -n "$stages" ] || fail "scripts/test --list names no stage"
configure_presets=$("$cmake" --list-presets)
build_presets=$("$cmake" --build --list-presets)
test_presets=$("$ctest" --list-presets)
for stage in $stages; do
  grep -qF "\"$stage\"" <<<"$configure_presets" || fail "scripts/test's stage $stage has no configure preset"
  grep -qF "\"$stage\"" <<<"$build_presets" || fail "scripts/test's stage $stage has no build preset"
  grep -qF "\"$stage\"" <<<"$test_presets" || fail "scripts/test's stage $stage has no test preset"
done

status=0
said=$(scripts/test no-such-stage 2>&1) || status=$?
[ $status -eq 2 ] || fail "scripts/test no-such-stage: exit $status, not 2"$'\n'"$said"
grep -q "no stage 'no-such-stage'" <<<"$said" || fail "scripts/test no-such-stage says:"$'\n'"$said"
! grep -q '^====' <<<"$said" || fail "scripts/test no-such-stage ran something:"$'\n'"$said"
# shellcheck disable=SC2086 # one word a stage
echo "stages ok:" $stages
