#!/usr/bin/env bash
# Installs what is missing, builds Release and starts Quillworth.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=OFF
cmake --build build-release --parallel "$(nproc)"
exec build-release/src/app/quillworth "$@"
