#!/usr/bin/env bash
# Runs the Debug suite again at moments where date code breaks, each test program starting its
# clock there (Debian's libfaketime; the monotonic clock stays real, so waits and timers behave):
# the last half-minute of a year, a leap day, both nights the clocks change in Europe/Berlin, and
# New Year's night in the zones farthest from UTC either way, where the local date and UTC's differ.
#   tools/test-dates.sh [build folder] [ctest arguments, e.g. -R CalendarEndToEnd]
# The build folder defaults to build/, as ./test.sh leaves it. Three moments run at once (most
# tests wait more than they compute; QW_DATE_RUNS changes it), each with QW_JOBS parallel tests.
# QW_DATES="TZ|YYYY-MM-DD hh:mm:ss;TZ|…" runs other moments. Each moment's output is kept in
# <build>/test-dates/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
jobs="${QW_JOBS:-$(nproc)}"
runs="${QW_DATE_RUNS:-3}"
lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1
if [ ! -e "$lib" ]; then
  echo "test-dates: $lib is missing (Debian package libfaketime)" >&2
  exit 2
fi
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test-dates: no built tests in $build (run ./test.sh first)" >&2
  exit 2
fi

default_moments=(
  "UTC|2026-12-31 23:59:30"
  "UTC|2028-02-29 12:00:00"
  "Europe/Berlin|2027-03-28 01:59:30"
  "Europe/Berlin|2027-10-31 02:30:00"
  "Pacific/Kiritimati|2027-01-01 00:00:30"
  "Pacific/Pago_Pago|2026-12-31 23:59:30"
)
if [ -n "${QW_DATES:-}" ]; then
  IFS=';' read -r -a moments <<<"$QW_DATES"
else
  moments=("${default_moments[@]}")
fi

out="$build/test-dates"
rm -rf "$out"
mkdir -p "$out"
run_moment() {
  local zone="$1" at="$2" log="$3"
  shift 3
  # Every process, each test program and the tools it starts, begins at the moment (no clock
  # shared between processes): a test sees the hour it is meant to see, not one minutes later.
  # The launcher of each test program loads the clock (tools/test-launch.sh), not ctest.
  local rc=0
  TZ="$zone" QW_TEST_PRELOAD="$lib" FAKETIME="@$at" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ctest --test-dir "$build" --parallel "$jobs" --output-on-failure --timeout 600 "$@" >"$log" 2>&1 || rc=$?
  echo "$rc" >"$log.rc"
}

names=()
logs=()
for i in "${!moments[@]}"; do
  moment="${moments[$i]}"
  zone="${moment%%|*}"
  at="${moment#*|}"
  log="$out/$i.log"
  echo "test-dates: $at in $zone ($log)"
  run_moment "$zone" "$at" "$log" "$@" &
  names+=("$at in $zone")
  logs+=("$log")
  while [ "$(jobs -rp | wc -l)" -ge "$runs" ]; do wait -n || true; done
done

wait
# A test program killed mid-run leaves its clock lock behind in /dev/shm.
find /dev/shm -maxdepth 1 -user "$(id -u)" -name '*faketime_s[eh]m_*' -delete 2>/dev/null || true
failed=0
for i in "${!logs[@]}"; do
  if [ "$(cat "${logs[$i]}.rc" 2>/dev/null)" = 0 ]; then
    echo "test-dates: passed at ${names[$i]}"
  else
    failed=1
    echo "test-dates: FAILED at ${names[$i]}:"
    sed -n '/The following tests FAILED:/,$p' "${logs[$i]}" | head -40
    echo "  (whole output: ${logs[$i]})"
  fi
done
if [ "$failed" -ne 0 ]; then
  for log in "${logs[@]}"; do
    grep -q 'The following tests FAILED:' "$log" || continue
    echo "---- failures in $log"
    # The output of each failed test: ctest prints it whole after its result line, up to the
    # next test's line (a crashed test has no gtest summary to end at).
    awk '/\*\*\*(Failed|Exception|Timeout)/{p=1; print; next} p && /^ *([0-9]+\/[0-9]+ Test +#|Start +[0-9]+:)/{p=0} p{print}' \
      "$log" | head -400 || true
  done
  exit 1
fi
echo "test-dates: the suite passed at all ${#moments[@]} moments"
