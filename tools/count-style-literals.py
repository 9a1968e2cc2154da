#!/usr/bin/env python3
"""Counts the look's numbers and colours typed outside the style layer (src/ui/style).

A figure for review, not a gate: each line that matches one of the kinds below and has a
non-zero number (or a colour) typed in it counts once for that kind.

  tools/count-style-literals.py            totals per kind and per folder
  tools/count-style-literals.py --list     every counted line
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ["src/ui", "src/app", "src/features"]
STYLE_LAYER = "src/ui/style/"

NUMBER = r"(?<![\w.])(?:[1-9]\d*(?:\.\d*)?|0?\.\d*[1-9]\d*)(?![\w.])"

# kind -> pattern for the call whose arguments are looked at
KINDS = {
    "margins": r"(?:setContentsMargins|QMargins|QMarginsF)\s*\(",
    "spacing": r"(?:setSpacing|addSpacing|setHorizontalSpacing|setVerticalSpacing)\s*\(",
    "sizes": r"(?:setFixed(?:Size|Width|Height)|set(?:Minimum|Maximum)(?:Size|Width|Height)|setIconSize)\s*\(",
    "radii": r"(?:drawRoundedRect|addRoundedRect)\s*\(",
    "durations": r"(?:setDuration|setInterval|singleShot)\s*\(",
}
COLOUR = re.compile(r"QColor\s*\(\s*(?:\d|\"|0x|QStringLiteral)|\"#[0-9a-fA-F]{3,8}\"|Qt::(?:white|black|red|green|blue|gray|darkGray|lightGray|yellow|cyan|magenta)\b")
# A sheet the style layer builds (StyleSheets::...) is not a typed one.
STYLE_SHEET = re.compile(r"setStyleSheet\s*\((?!\s*StyleSheets::)")


def call_args(line, start):
    """The text between the call's parentheses on this line (to the end of the line if open)."""
    depth = 0
    for i in range(start, len(line)):
        if line[i] == "(":
            depth += 1
        elif line[i] == ")":
            depth -= 1
            if depth == 0:
                return line[start:i]
    return line[start:]


def top_level_args(text):
    args, depth, cur = [], 0, ""
    for ch in text[1:]:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            if depth == 0:
                break
            depth -= 1
        if ch == "," and depth == 0:
            args.append(cur)
            cur = ""
        else:
            cur += ch
    return args + [cur]


def looked_at(kind, args_text):
    """The part of a call's arguments that holds the look's numbers."""
    if kind == "radii":
        # (rect, rx, ry[, mode]) or (x, y, w, h, rx, ry[, mode]): only the radii count, not
        # the half-pixel insets of the rectangle.
        args = top_level_args(args_text)
        return " ".join(args[4:6] if len(args) >= 6 else args[1:3])
    return args_text


def has_number(kind, text):
    # A factor or divisor (2 * padding, height() / 2.0) scales a size; it is not one.
    text = re.sub(r"[*/]\s*" + NUMBER + "|" + NUMBER + r"\s*[*/]", " ", text)
    numbers = [float(n) for n in re.findall(NUMBER, text)]
    if kind == "durations":
        # A floor of 1 ms or a divisor is not a duration.
        return any(n >= 10 for n in numbers)
    return bool(numbers)


def strip_comment(line):
    # Good enough for this code base: no "//" inside the strings these calls take.
    return line.split("//", 1)[0]


def kinds_of(line):
    code = strip_comment(line)
    found = []
    for kind, pattern in KINDS.items():
        for m in re.finditer(pattern, code):
            if has_number(kind, looked_at(kind, call_args(code, m.end() - 1))):
                found.append(kind)
                break
    if COLOUR.search(code):
        found.append("colours")
    if STYLE_SHEET.search(code):
        found.append("style sheets")
    return found


def main():
    listing = "--list" in sys.argv
    order = list(KINDS) + ["colours", "style sheets"]
    totals = {k: 0 for k in order}
    per_folder = {f: {k: 0 for k in order} for f in FOLDERS}
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(ROOT).as_posix()
            if rel.startswith(STYLE_LAYER):
                continue
            for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                for kind in kinds_of(line):
                    totals[kind] += 1
                    per_folder[folder][kind] += 1
                    if listing:
                        print(f"{rel}:{n}: [{kind}] {line.strip()}")
    print("kind".ljust(14) + "".join(f.ljust(14) for f in FOLDERS) + "total")
    for kind in order:
        print(kind.ljust(14) + "".join(str(per_folder[f][kind]).ljust(14) for f in FOLDERS) + str(totals[kind]))
    print("all".ljust(14) + "".join(str(sum(per_folder[f].values())).ljust(14) for f in FOLDERS) +
          str(sum(totals.values())))


if __name__ == "__main__":
    main()
