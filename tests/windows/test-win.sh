#!/usr/bin/env bash
# Cross-builds the core and the CLI for 64-bit Windows (MinGW-w64) into BUILD_DIR and runs
# their tests under Wine, the CLI's against the Linux build's depthforge-cli (LINUX_CLI).
# The build must succeed; where Wine cannot start or run a program on this machine, the
# tests are skipped with the reason printed.
# Usage: tests/windows/test-win.sh [BUILD_DIR] [LINUX_CLI]   (called by `make test-win`)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build-win}
LINUX_CLI=${2:-}
JOBS=${JOBS:-2}
[ -z "$LINUX_CLI" ] || LINUX_CLI=$(cd "$(dirname "$LINUX_CLI")" && pwd)/$(basename "$LINUX_CLI")

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DDF_LINUX_CLI="$LINUX_CLI"
cmake --build "$BUILD" -j "$JOBS"
BUILD=$(cd "$BUILD" && pwd)
echo "Windows build: $BUILD/cli/depthforge-cli.exe"

skip() {
  echo "SKIPPED: the Windows core and CLI tests, because $1."
  echo "         (The Windows build itself succeeded.)"
  exit 0
}

WINE=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINE=$candidate; break; fi
done
[ -n "$WINE" ] || skip "Wine is not installed (Debian package wine64)"

# Wine names files on the Linux side in the locale's character set: a UTF-8 one, so that
# names outside ASCII can be made (Windows has no such limit).
export LC_ALL=C.UTF-8
# A prefix of our own in the build folder; no Mono or Gecko installers, no debug chatter.
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix $WINEPREFIX (once)..."
  timeout 300 "$WINE" wineboot --init >"$BUILD/wineboot.log" 2>&1 ||
    skip "wineboot did not set up a prefix within 5 minutes (see $BUILD/wineboot.log)"
fi
timeout 120 "$WINE" "$BUILD/cli/depthforge-cli.exe" --version >"$BUILD/wine-probe.log" 2>&1 ||
  skip "Wine cannot run a Windows program on this machine (see $BUILD/wine-probe.log)"

# The package: made from this build, and its program runs.
bash "$ROOT/packaging/windows/package-win.sh" "$BUILD"
rm -rf "$BUILD/package-check" && mkdir -p "$BUILD/package-check"
(cd "$BUILD/package-check" && cmake -E tar xf "$BUILD"/depthforge-cli-*-windows-x64.zip)
packaged=$(echo "$BUILD"/package-check/*/depthforge-cli.exe)
if [ "$(timeout 120 "$WINE" "$packaged" --version | tr -d '\r')" != \
     "$(timeout 120 "$WINE" "$BUILD/cli/depthforge-cli.exe" --version | tr -d '\r')" ]; then
  echo "FAILED: the packaged depthforge-cli.exe does not run as the built one does"
  exit 1
fi
echo "The package's depthforge-cli.exe runs."

cd "$BUILD"
# Wine now and then fails to create a process under load ("Internal error") where Windows
# would not; a test that fails that way gets two more tries, a real fault fails all three.
timeout 1800 ctest --output-on-failure -j "$JOBS" --repeat until-pass:3
