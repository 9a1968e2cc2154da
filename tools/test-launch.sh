#!/bin/sh
# Starts one test program. Under tools/test-dates.sh it loads the fake clock into the test
# program itself rather than into ctest: the clock library shares one lock among a process and
# everything it starts, so a child killed while holding it stalls only its own test program,
# not ctest and every other test of the run.
if [ -n "${QW_TEST_PRELOAD:-}" ]; then
  LD_PRELOAD="$QW_TEST_PRELOAD" exec "$@"
fi
exec "$@"
