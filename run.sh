#!/usr/bin/env bash
# Installs what is missing, builds Release and starts Quillworth.
# With no backend configured (no assets/.env, no QUILLWORTH_ENV), the local stand-in backend is
# started in the background for the session and the program talks to it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=OFF
cmake --build build-release --parallel "$(nproc)"

if [ ! -f assets/.env ] && [ -z "${QUILLWORTH_ENV:-}" ]; then
  DEV_DATA="${XDG_DATA_HOME:-$HOME/.local/share}/Quillworth/devbackend"
  mkdir -p "$DEV_DATA"
  rm -f "$DEV_DATA/.env"
  build-release/tools/devbackend/quillworth-devbackend --port 0 --data "$DEV_DATA" --registries \
    --key-base "$PWD/tests/features/fixtures/vehicle_keys" \
    >"$DEV_DATA/devbackend.log" 2>&1 &
  DEV_PID=$!
  trap 'kill $DEV_PID 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$DEV_DATA/.env" ] && break; sleep 0.1; done
  [ -s "$DEV_DATA/.env" ] || { echo "The local stand-in backend did not start; see $DEV_DATA/devbackend.log" >&2; exit 1; }
  export QUILLWORTH_ENV="$DEV_DATA/.env"
  # The stand-in is on loopback: resolving it is the connectivity check that matters here.
  export QUILLWORTH_PROBE_HOSTS="${QUILLWORTH_PROBE_HOSTS:-localhost}"
fi

build-release/src/app/quillworth "$@"
