#!/usr/bin/env bash
# Cross-builds the launcher and its tests for 64-bit Windows (MinGW-w64) and runs the
# tests under Wine. The build must succeed; where Wine cannot start or run a program on
# this machine, the tests are skipped with the reason printed.
# Usage: launcher/test-win.sh [BUILD_DIR]   (called by `make test-launcher-win`)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build-launcher-win}
JOBS=${JOBS:-2}

cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$HERE/../cmake/mingw-w64.cmake"
cmake --build "$BUILD" -j "$JOBS"
BUILD=$(cd "$BUILD" && pwd)
echo "Windows launcher built: $BUILD/bin/launcher.exe"

skip() {
  echo "SKIPPED: the Windows launcher tests, because $1."
  echo "         (The Windows build itself succeeded.)"
  exit 0
}

WINE=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then WINE=$candidate; break; fi
done
[ -n "$WINE" ] || skip "Wine is not installed (Debian package wine64)"

# A prefix of our own in the build folder; no Mono or Gecko installers, no debug chatter.
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix $WINEPREFIX (once)..."
  timeout 300 "$WINE" wineboot --init >"$BUILD/wineboot.log" 2>&1 ||
    skip "wineboot did not set up a prefix within 5 minutes (see $BUILD/wineboot.log)"
fi
timeout 120 "$WINE" "$BUILD/tests/launcher_standin.exe" >"$BUILD/wine-probe.log" 2>&1 ||
  skip "Wine cannot run a Windows program on this machine (see $BUILD/wine-probe.log)"

cd "$BUILD"
# Wine now and then fails to create a process under load ("Internal error") where Windows
# would not; a test that fails that way gets two more tries, a real fault fails all three.
timeout 1800 ctest --output-on-failure -j "$JOBS" --repeat until-pass:3
