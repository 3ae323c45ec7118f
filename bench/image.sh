#!/usr/bin/env bash
# Image section of `make bench`: the editor opening a 5000 x 5000 grid at start-up (does
# the splash progress move, how long may the window go without handling events) and the
# time of its first image against one plain pass over the cells that writes a pixel each.
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
GEN="$BUILD/bench/bench_grid_generate"
BENCH="$BUILD/bench/bench_image"
GRID="$OUT/grid5000.csv"
export LC_ALL=C

if [ ! -x "$BENCH" ]; then
  echo "bench_image was not built (the editor needs DF_BUILD_GUI=ON)"; exit 0
fi
if [ ! -s "$GRID" ]; then
  echo "Generating the 5000 x 5000 test grid in $OUT ..."
  "$GEN" 5000 5000 "$OUT/grid5000.asc" "$GRID"
fi
# A data folder of its own, new each run: the edits the benchmark makes are never saved,
# and the journal they leave would be offered back at the next start.
rm -rf "$OUT/image-data-home"
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$OUT/image-data-home" "$BENCH" "$GRID" "$OUT"
