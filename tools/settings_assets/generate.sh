#!/bin/sh
# Regenerates assets/currencies.json and assets/phone_countries.json.
# Needs (Debian): iso-codes libicu-dev libphonenumber-dev nlohmann-json3-dev g++.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -o "$out/gen" "$here/gen_settings_assets.cpp" \
    -lphonenumber -licui18n -licuuc -licudata
"$out/gen" "$root/assets"
