#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps.txt that are missing, then the
# ONNX Runtime library the photo cut-out loads at run time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t pkgs < <(grep -v -E '^\s*(#|$)' "$here/deps.txt")
# A name that an installed package provides counts as installed: NodeSource's nodejs
# provides npm and conflicts with Debian's npm package.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | awk '$1=="ii" {$1=""; print}' |
  tr ',' '\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | tr '\n' ' ') "
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  [[ "$provided" == *" $p "* ]] && continue
  missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian has no ONNX Runtime; the npm package onnxruntime-node carries its Linux library.
# 1.17.0 offers C API 17 and has no install script; --ignore-scripts keeps it that way,
# so nothing beyond the package itself is downloaded. The build copies the library
# beside the program (cmake/onnxruntime.cmake).
ort_version=1.17.0
ort_dir="$here/../.deps/onnxruntime"
if [ "$(cat "$ort_dir/installed" 2>/dev/null)" != "$ort_version" ]; then
  rm -rf "$ort_dir"
  mkdir -p "$ort_dir"
  echo "Installing onnxruntime-node@$ort_version into .deps/onnxruntime"
  npm install --prefix "$ort_dir" --ignore-scripts --no-audit --no-fund --no-save --no-package-lock \
    --loglevel=error "onnxruntime-node@$ort_version"
  echo "$ort_version" >"$ort_dir/installed"
fi
