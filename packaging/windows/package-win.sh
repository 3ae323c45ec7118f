#!/usr/bin/env bash
# The Windows package of depthforge-cli: one zip with the program (one file, linked
# statically), its manual as text, the licences of everything linked into it, and a
# note of what the Windows build reads.
# Usage: packaging/windows/package-win.sh BUILD_DIR   (called by `make package-win`)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-build-win}" && pwd)
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
NAME=depthforge-cli-$VERSION-windows-x64
STAGE=$BUILD/package/$NAME
rm -rf "$BUILD/package" && mkdir -p "$STAGE/licences"

x86_64-w64-mingw32-strip -o "$STAGE/depthforge-cli.exe" "$BUILD/cli/depthforge-cli.exe"
# The manual page as plain text with Windows line ends.
groff -man -Tascii -P-cbou "$ROOT/packaging/depthforge-cli.1" | sed 's/$/\r/' >"$STAGE/depthforge-cli manual.txt"
sed 's/$/\r/' "$ROOT/packaging/windows/README.txt" >"$STAGE/README.txt"

# What is linked in: the libraries' and the MinGW-w64 runtime's licences, as Debian
# ships them with the packages the program was built from.
licence() {
  local package=$1 title=$2 file=/usr/share/doc/$1/copyright
  [ -f "$file" ] || { echo "The licence of $package ($file) is missing: install the package" >&2; exit 1; }
  sed 's/$/\r/' "$file" >"$STAGE/licences/$title.txt"
}
licence libz-mingw-w64-dev zlib
licence libfmt-dev fmt
licence libcli11-dev CLI11
licence nlohmann-json3-dev nlohmann-json
licence libfast-float-dev fast_float
licence mingw-w64-x86-64-dev "MinGW-w64 runtime and winpthreads"
licence gcc-mingw-w64-base "GCC runtime libraries (libstdc++, libgcc)"
# shapelib is built from its released sources (third_party/shapelib): its terms as each
# source file states them, and the LGPL it may also be taken under.
{
  echo "shapelib 1.5.0 (https://github.com/OSGeo/shapelib), built into depthforge-cli.exe."
  echo
  grep -h 'Copyright (c)' "$ROOT"/third_party/shapelib/{shpopen,dbfopen,safileio}.c | sed 's/^ \* \{0,1\}//' | sort -u
  echo
  echo "Each of its sources carries these terms:"
  echo
  sed -n '/This software is available under/,/DEALINGS IN THE SOFTWARE/p' "$ROOT/third_party/shapelib/shpopen.c" | sed 's/^ \* \{0,1\}//'
} | sed 's/$/\r/' >"$STAGE/licences/shapelib.txt"
sed 's/$/\r/' "$ROOT/third_party/shapelib/COPYING" >"$STAGE/licences/shapelib LGPL.txt"

rm -f "$BUILD/$NAME.zip"
(cd "$BUILD/package" && cmake -E tar cf "$BUILD/$NAME.zip" --format=zip --mtime="2024-01-01 00:00:00 UTC" "$NAME")
echo "Windows package: $BUILD/$NAME.zip"
