#!/usr/bin/env bash
# Runs one sanitized test program, and once more when every test passed but LeakSanitizer itself
# failed at exit: its tracer stops the threads with ptrace and now and then crashes doing so
# ("Tracer caught signal 11"). A leak report, a sanitizer error or a failed test still fails.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
for attempt in 1 2; do
  "$@" > >(tee "$log") 2>&1
  rc=$?
  wait
  [ "$rc" -eq 0 ] && exit 0
  grep -q "LeakSanitizer has encountered a fatal error" "$log" || exit "$rc"
  grep -q "^\[  PASSED  \]" "$log" || exit "$rc"
  grep -q "ERROR: \(Leak\|Address\)Sanitizer\|runtime error:" "$log" && exit "$rc"
  [ "$attempt" -eq 1 ] && echo "LeakSanitizer failed at exit after every test passed; running the program again"
done
exit "$rc"
