#!/usr/bin/env bash
# Runs Steinberg's validator on a bundle; passes only on exit code 0 with a summary that
# shows tests ran and none failed.
set -uo pipefail
validator="$1"
shift
output="$("$validator" "$@" 2>&1)"
status=$?
printf '%s\n' "$output" | grep -E "tests passed|tests failed|ERROR" | tail -n 20
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" | tail -n 60
  echo "validator exited with $status"
  exit 1
fi
printf '%s\n' "$output" | grep -Eq "Result: [1-9][0-9]* tests passed, 0 tests failed" || {
  echo "validator printed no passing summary"
  exit 1
}
