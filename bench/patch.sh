#!/usr/bin/env bash
# Patch section of `make bench`: three 2000 x 2000 windows of the 5000 x 5000 test grid
# (UTM zone 30N), 1 m deeper, one of them warped into longitude and latitude, patched back
# into the grid by ours (in memory, and the whole CLI from files to a GeoTIFF) and by
# gdalwarp of the same surveys onto a copy of the same grid (bilinear both), in the same
# run; then the blends against a plain pass over the patched cells.
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
PATCH="$BUILD/bench/bench_patch"
GEN="$BUILD/bench/bench_grid_generate"
CLI="$BUILD/cli/depthforge-cli"
export LC_ALL=C
if [ ! -x "$PATCH" ] || ! command -v gdalwarp >/dev/null; then
  echo "needs bench_patch (GDAL) and gdalwarp (make bench-deps)"
  exit 0
fi
D="$OUT/patch"
mkdir -p "$D"
if [ ! -s "$OUT/grid5000.asc" ]; then
  "$GEN" 5000 5000 "$OUT/grid5000.asc" "$OUT/grid5000.csv"
fi
[ -s "$D/base.tif" ] || gdal_translate -q -a_srs EPSG:32630 "$OUT/grid5000.asc" "$D/base.tif"
[ -s "$D/s1.tif" ] || gdal_translate -q -srcwin 300 400 2000 2000 -scale 0 1 -1 0 "$D/base.tif" "$D/s1.tif"
[ -s "$D/s2.tif" ] || gdal_translate -q -srcwin 2700 2600 2000 2000 -scale 0 1 -1 0 "$D/base.tif" "$D/s2.tif"
if [ ! -s "$D/s3.tif" ]; then
  gdal_translate -q -srcwin 1500 1500 2000 2000 -scale 0 1 -1 0 "$D/base.tif" "$D/s3-utm.tif"
  gdalwarp -q -t_srs EPSG:4326 -ts 2000 2000 -r bilinear "$D/s3-utm.tif" "$D/s3.tif"
fi

read -r resample lay feather restore plain surveyed < <("$PATCH" "$D/base.tif" "$D/s1.tif" "$D/s2.tif" "$D/s3.tif")
rm -f "$D/ours.tif"
/usr/bin/time -f "%e" -o "$D/ours-time.txt" "$CLI" patch -q "$D/base.tif" "$D/s1.tif" "$D/s2.tif" "$D/s3.tif" \
  "$D/ours.tif" >/dev/null
cp "$D/base.tif" "$D/peer.tif"
/usr/bin/time -f "%e" -o "$D/peer-time.txt" gdalwarp -q -r bilinear "$D/s1.tif" "$D/s2.tif" "$D/s3.tif" "$D/peer.tif"
/usr/bin/time -f "%e" -o "$D/copy-time.txt" cp "$D/base.tif" "$D/copy.tif"
oursCli=$(cat "$D/ours-time.txt")
peer=$(cat "$D/peer-time.txt")
ours=$(awk -v a="$resample" -v b="$lay" 'BEGIN { print a + b }')
echo "Three 2000 x 2000 surveys (one in longitude/latitude) into the 5000 x 5000 grid (wall clock):"
printf "  %-58s %8.3f s\n" "one plain pass over the grid (the yardstick)" "$plain"
printf "  %-58s %8.3f s\n" "ours in memory: the surveys read and warped onto its cells" "$resample"
printf "  %-58s %8.3f s\n" "ours in memory: laid unblended" "$lay"
printf "  %-58s %8.3f s  %s gdalwarp + a plain pass (goal <= 2x)\n" "ours in memory, all" "$ours" \
  "$(awk -v a="$ours" -v b="$peer" -v c="$plain" 'BEGIN { printf "%.2fx", a / (b + c) }')"
printf "  %-58s %8.3f s  %s gdalwarp's program\n" "ours, the whole CLI: files in, GeoTIFF out" "$oursCli" \
  "$(awk -v a="$oursCli" -v b="$peer" 'BEGIN { printf "%.2fx", a / b }')"
printf "  %-58s %8.3f s\n" "gdalwarp of the surveys onto a copy of the grid" "$peer"
echo "Blending the surveys' edges over 20 cells (beyond laying them):"
printf "  %-58s %8.3f s\n" "one plain pass over the patched cells (3 x 4 M)" "$surveyed"
printf "  %-58s %8.3f s  %s the plain pass (goal <= 3x)\n" "feather" \
  "$(awk -v a="$feather" -v b="$lay" 'BEGIN { print a - b }')" \
  "$(awk -v a="$feather" -v b="$lay" -v c="$surveyed" 'BEGIN { printf "%.2fx", (a - b) / c }')"
printf "  %-58s %8.3f s  %s the plain pass (goal <= 3x)\n" "remove-restore" \
  "$(awk -v a="$restore" -v b="$lay" 'BEGIN { print a - b }')" \
  "$(awk -v a="$restore" -v b="$lay" -v c="$surveyed" 'BEGIN { printf "%.2fx", (a - b) / c }')"
