#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (root .clang-format).
# The major version is pinned (tools/deps.txt): another clang-format formats some code differently.
set -euo pipefail
cd "$(dirname "$0")/.."
want=14
cf="${CLANG_FORMAT:-$(command -v clang-format-$want || command -v clang-format || true)}"
if [ -z "$cf" ] || ! "$cf" --version | grep -q "version $want\."; then
  echo "check-format: clang-format $want is needed (Debian package clang-format-$want)" >&2
  exit 2
fi

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
rc=0
git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' |
  xargs -0 -r -n 40 -P 4 "$cf" --dry-run --Werror 2>"$out" >/dev/null || rc=$?
mapfile -t bad < <(sed -n -E 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' "$out" | sort -u)

if [ ${#bad[@]} -gt 0 ]; then
  echo "These files are not formatted with the root .clang-format:"
  printf '  %s\n' "${bad[@]}"
  echo "Fix them with:"
  echo "  $(basename "$cf") -i ${bad[*]}"
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  cat "$out" >&2
  echo "check-format: clang-format failed" >&2
  exit 2
fi
echo "check-format: all $(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' | wc -l) C++ files are formatted"
