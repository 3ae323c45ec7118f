#!/usr/bin/env bash
# Runs every benchmark section against its peer, in one run, and prints the figures.
# Usage: bench/run.sh BUILD_DIR   (called by `make bench`)
set -euo pipefail
BUILD=$(cd "${1:-build-bench}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
OUT="$HERE/out"
mkdir -p "$OUT"
export BUILD OUT HERE
for section in grid gdal diff vector image undo repair design patch launcher; do
  if [ -f "$HERE/$section.sh" ]; then
    echo
    echo "=== $section ==="
    bash "$HERE/$section.sh"
  fi
done
