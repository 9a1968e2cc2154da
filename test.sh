#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
#   ./test.sh        the Debug build in build/
#   ./test.sh asan   the same tests built with AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#                    (line-table debug info only, no benchmarks)
# QW_WERROR=ON makes compiler warnings errors (CI sets it); QW_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")"
preset="${1:-debug}"
jobs="${QW_JOBS:-$(nproc)}"
tools/install-deps.sh
if [ "$preset" = asan ]; then
  # Leaks are reported, except Qt's and the system libraries' one-time allocations (tools/lsan.supp).
  # allocator_may_return_null: an allocation too large to make fails as in a plain build (a test asks for that).
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0:allocator_may_return_null=1"
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tools/ubsan.supp"
fi
cmake --preset "$preset" -DQW_WERROR="${QW_WERROR:-OFF}"
cmake --build --preset "$preset" --parallel "$jobs"
ctest --preset "$preset" --parallel "$jobs"
