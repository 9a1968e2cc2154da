#!/usr/bin/env bash
# Prints the graph of the feature modules (the folders of src/features): each module with the
# modules its files include, then the pairs of modules that include each other.
# Usage: tools/module-graph.sh [--pairs]   (--pairs: only the mutual pairs, one per line)
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'EOF'
import collections, pathlib, re, sys

root = pathlib.Path("src/features")
modules = sorted(p.name for p in root.iterdir() if p.is_dir())
include = re.compile(r'^\s*#\s*include\s+"features/([^/"]+)/', re.M)
uses = collections.defaultdict(set)
for module in modules:
    for f in (root / module).rglob("*"):
        if f.suffix in (".h", ".cpp"):
            for used in include.findall(f.read_text(encoding="utf-8", errors="replace")):
                if used != module and used in modules:
                    uses[module].add(used)
pairs = sorted({tuple(sorted((a, b))) for a in modules for b in uses[a] if a in uses[b]})
if "--pairs" in sys.argv[1:]:
    for a, b in pairs:
        print(f"{a} <-> {b}")
    sys.exit(0)
width = max(map(len, modules))
for module in modules:
    print(f"{module:<{width}}  uses: {', '.join(sorted(uses[module])) or '-'}")
print(f"\n{len(modules)} modules, {sum(len(v) for v in uses.values())} uses, {len(pairs)} pairs that include each other")
for a, b in pairs:
    print(f"  {a} <-> {b}")
EOF
