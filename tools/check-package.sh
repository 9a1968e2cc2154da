#!/usr/bin/env bash
# Builds the Debian package as a user gets it and checks it:
#   tools/check-package.sh [--keep]
# Builds Release without tests and benchmarks in build-package/ (only the program), makes the
# .deb with CPack, lints it, validates its desktop entry and AppStream metadata, unpacks it
# into a temporary root and checks that the files are where the README says, that every
# library the program links is in Depends, that the manual page lists every option, and that
# the unpacked program answers --version and starts and quits on the offscreen platform.
# The build folder is deleted at the end (--keep leaves it and the unpacked root).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="$root/build-package"
keep=0
[ "${1:-}" = --keep ] && keep=1
for c in cmake ninja cpack lintian appstreamcli desktop-file-validate dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$c" >/dev/null || { echo "check-package: $c is needed (tools/install-deps.sh)" >&2; exit 1; }
done

tmp="$(mktemp -d)"
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "check-package: kept $build and $tmp" >&2
  else
    rm -rf "$build" "$tmp"
  fi
}
trap cleanup EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

# CPack installs without building everything first: only the program goes into the package.
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF -DQW_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$tmp/configure.log" || { cat "$tmp/configure.log"; fail "configure failed"; }
cmake --build "$build" --target quillworth --parallel "$(nproc)"
(cd "$build" && cpack -G DEB >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; fail "cpack failed"; }
debs=("$build"/quillworth_*_"$(dpkg --print-architecture)".deb)
deb="${debs[0]}"
[ -f "$deb" ] || fail "cpack made no package"
version="$(dpkg-deb -f "$deb" Version)"
echo "check-package: built $(basename "$deb")"

# Errors and warnings fail; the warnings we keep are overridden, each with its reason, in
# packaging/lintian-overrides (shipped in the package, where lintian reads them).
lintian --fail-on error,warning "$deb" || fail "lintian found problems in the package"

unpacked="$tmp/root"
dpkg-deb -x "$deb" "$unpacked"
for f in usr/bin/quillworth \
  usr/share/quillworth/translations/en.json \
  usr/share/quillworth/quillworth.svg \
  usr/share/applications/com.quillworth.Quillworth.desktop \
  usr/share/metainfo/com.quillworth.Quillworth.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/quillworth.png \
  usr/share/icons/hicolor/scalable/apps/quillworth.svg \
  usr/share/man/man1/quillworth.1.gz \
  usr/share/doc/quillworth/copyright \
  usr/share/doc/quillworth/changelog.gz \
  usr/share/lintian/overrides/quillworth; do
  [ -f "$unpacked/$f" ] || fail "the package has no /$f"
done
[ -x "$unpacked/usr/bin/quillworth" ] || fail "/usr/bin/quillworth is not executable"
# A developer's own backend never ships.
[ -z "$(find "$unpacked" -name '.env*')" ] || fail "the package carries a .env file"

desktop-file-validate "$unpacked/usr/share/applications/com.quillworth.Quillworth.desktop"
# --no-net: the screenshots' addresses are on the project's site, which CI need not reach.
# --strict: hints fail too. Not --pedantic: its one hint is the capitals of the id, which is
# the program's D-Bus name.
appstreamcli validate --no-net --strict "$unpacked/usr/share/metainfo/com.quillworth.Quillworth.metainfo.xml"
grep -q '<launchable type="desktop-id">com.quillworth.Quillworth.desktop</launchable>' \
  "$unpacked/usr/share/metainfo/com.quillworth.Quillworth.metainfo.xml" ||
  fail "the metainfo does not launch the installed desktop entry"

# The version is said the same everywhere a user reads it.
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] ||
  fail "packaging/changelog's newest entry is not version $version"
grep -q "<release version=\"$version\"" packaging/com.quillworth.Quillworth.metainfo.xml ||
  fail "the metainfo has no release $version"

# Every library the program links comes from a package in Depends.
depends="$(dpkg-deb -f "$deb" Depends)"
# One package name a line, alternatives too, without the versions.
tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*//; s/:any//; s/^ +//; s/ +$//' >"$tmp/depends"
program="$unpacked/usr/bin/quillworth"
ldd "$program" >"$tmp/ldd"
grep -q 'not found' "$tmp/ldd" && { cat "$tmp/ldd"; fail "the program links libraries that are not installed"; }
for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
  # The loader is listed by its path alone.
  path="$(awk -v lib="$lib" '$1 == lib {print $3} $1 ~ "/" lib "$" {print $1}' "$tmp/ldd")"
  [ -n "$path" ] || fail "ldd does not resolve $lib"
  # With a merged /usr the library's path and the one dpkg knows may differ by the /usr prefix.
  owner=""
  for p in "$path" "$(realpath "$path")" "/usr$path" "${path#/usr}"; do
    owner="$(dpkg-query -S "$p" 2>/dev/null | head -1 | cut -d: -f1)" && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no installed package owns $lib ($path)"
  grep -qxF "$owner" "$tmp/depends" ||
    fail "$lib comes from $owner, which is not in Depends: $depends"
done

# The program answers without a display, and the manual page has each option it lists.
noscreen=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${noscreen[@]}" "$program" --version)" = "Quillworth $version" ] || fail "--version does not say $version"
"${noscreen[@]}" "$program" --help >"$tmp/help" || fail "--help failed"
zcat "$unpacked/usr/share/man/man1/quillworth.1.gz" | sed 's/\\-/-/g' >"$tmp/man"
for option in $(grep -oE '^ +(-[a-zA-Z?], )?--[a-z-]+' "$tmp/help" | grep -oE -- '--[a-z-]+'); do
  grep -E '^\.B' "$tmp/man" | grep -qE -- "(^|[ \"])$option([ \"]|$)" || fail "the manual page does not list $option"
done

# A start on the offscreen platform with its own home, quitting once the window has painted.
# The backend address is one nothing listens on: the sign-in screen shows without a network.
home="$tmp/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
printf 'SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=check-package\n' >"$home/env"
if ! HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
  timeout 120 "$program" --env "$home/env" --exit-after-first-frame --instance-name "check-package-$$" \
  >"$tmp/start.log" 2>&1; then
  cat "$tmp/start.log"
  fail "the unpacked program did not start and quit by itself"
fi
grep -q '^first-frame$' "$tmp/start.log" || { cat "$tmp/start.log"; fail "the unpacked program painted no window"; }
echo "check-package: $(basename "$deb") is fine"
