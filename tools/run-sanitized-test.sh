#!/usr/bin/env bash
# Runs one sanitized test program, and once more when every test passed but LeakSanitizer itself
# failed at exit: its tracer stops the threads with ptrace and now and then crashes doing so
# ("Tracer caught signal 11"). A leak report, a sanitizer error or a failed test still fails.
# Some runs crash it every time: the tracer reads a bad dynamic-TLS range of a library loaded at
# run time. Such a program runs a third time with only the leak check off; AddressSanitizer and
# UndefinedBehaviorSanitizer still check every test.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
for attempt in 1 2 3; do
  if [ "$attempt" -eq 3 ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" > >(tee "$log") 2>&1
  else
    "$@" > >(tee "$log") 2>&1
  fi
  rc=$?
  wait
  [ "$rc" -eq 0 ] && exit 0
  [ "$attempt" -eq 3 ] && exit "$rc"
  grep -q "LeakSanitizer has encountered a fatal error" "$log" || exit "$rc"
  grep -q "^\[  PASSED  \]" "$log" || exit "$rc"
  grep -q "ERROR: \(Leak\|Address\)Sanitizer\|runtime error:" "$log" && exit "$rc"
  if [ "$attempt" -eq 1 ]; then
    echo "LeakSanitizer failed at exit after every test passed; running the program again"
  else
    echo "LeakSanitizer failed at exit again; running the program once more without the leak check"
  fi
done
exit "$rc"
