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

# Isobaths of the 5000 x 5000 grid at 20 levels: depthforge-cli contour against GDAL's
# gdal_contour on the same ESRI grid, both writing a GeoPackage (best of three each).
CLI="$BUILD/cli/depthforge-cli"
ASC="$OUT/grid5000.asc"
if [ -x "$CLI" ] && command -v gdal_contour > /dev/null && [ -s "$ASC" ]; then
  read -r LOW HIGH < <("$CLI" info --json "$ASC" | python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["min"], d["max"])')
  INTERVAL=$(python3 -c "print(($HIGH - ($LOW)) / 21)")
  best() {
    local best="" t
    for _ in 1 2 3; do
      rm -f "$OUT"/isobaths-*.gpkg
      local start=$(date +%s.%N)
      "$@" > /dev/null
      t=$(python3 -c "print($(date +%s.%N) - $start)")
      best=$(python3 -c "print(min(float('${best:-$t}'), $t))")
    done
    echo "$best"
  }
  OURS=$(best "$CLI" contour --quiet "$ASC" "$OUT/isobaths-ours.gpkg" --interval "$INTERVAL")
  PEER=$(best gdal_contour -q -a depth -i "$INTERVAL" "$ASC" "$OUT/isobaths-gdal.gpkg")
  python3 -c "print('Isobaths of the 5000 x 5000 grid, a line every %.3f m (20 levels): depthforge-cli contour %.2f s, gdal_contour %.2f s; gdal_contour / ours = %.2f (target >= 1)' % ($INTERVAL, $OURS, $PEER, $PEER / $OURS))"
else
  echo "Isobaths: gdal_contour (gdal-bin) or the ESRI grid is missing; not measured"
fi
