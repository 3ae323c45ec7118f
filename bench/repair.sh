#!/usr/bin/env bash
# Repair section of `make bench`: holes punched into real relief and bathymetry (ETOPO5 as
# the ferret-datasets package ships it: a window of the north-west Atlantic sea floor, the
# land made no data so that the survey has an outer edge, and a window of the Himalaya),
# disks of 2 to 25 cells radius, about 10 % of the data cells, away from the border; filled
# by ours and by gdal_fillnodata (its defaults, distance 100) on the same holes, scored on
# the punched cells. Then the speed of the fill of the 5000 x 5000 test grid with 10 %
# holes against gdal_fillnodata on the same file, in the same run, and of smoothing it at
# radius 5 against one plain pass.
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
REPAIR="$BUILD/bench/bench_repair"
GEN="$BUILD/bench/bench_grid_generate"
ETOPO=/usr/share/ferret-vis/data/etopo5.cdf
export LC_ALL=C
FILLNODATA=$(command -v gdal_fillnodata || command -v gdal_fillnodata.py || true)
if [ ! -x "$REPAIR" ] || [ -z "$FILLNODATA" ] || [ ! -s "$ETOPO" ]; then
  echo "needs bench_repair (GDAL), gdal_fillnodata and ferret-datasets (make bench-deps)"
  exit 0
fi
D="$OUT/repair"
mkdir -p "$D"

gdal_translate -q -srcwin 3360 540 360 240 "$ETOPO" "$D/atlantic-all.tif"
"$REPAIR" sea "$D/atlantic-all.tif" "$D/atlantic.tif"
gdal_translate -q -srcwin 900 600 300 180 "$ETOPO" "$D/himalaya.tif"

echo "Quality on the punched cells (metres; unfilled: punched cells left without data;"
echo "beyond the edge: cells beyond the original's outer edge that were filled):"
printf "  %-34s %-6s %9s %9s %9s %12s\n" "grid" "tool" "RMSE" "max error" "unfilled" "beyond edge"
for name in atlantic himalaya; do
  punched=$("$REPAIR" punch "$D/$name.tif" "$D/$name-holed.tif" 7)
  rm -f "$D/$name-gdal.tif"
  "$FILLNODATA" -q "$D/$name-holed.tif" "$D/$name-gdal.tif" >/dev/null
  "$REPAIR" quality "$D/$name.tif" "$D/$name-holed.tif" "$D/$name-gdal.tif" >"$D/$name-score.txt"
  read -r _ oR oM oU oE _ < <(grep '^ours' "$D/$name-score.txt")
  read -r _ pR pM pU pE < <(grep '^peer' "$D/$name-score.txt")
  printf "  %-34s %-6s %9.2f %9.2f %9d %12d\n" "$name" "ours" "$oR" "$oM" "$oU" "$oE"
  printf "  %-34s %-6s %9.2f %9.2f %9d %12d   RMSE ours/GDAL %s\n" "  ($punched)" "GDAL" "$pR" "$pM" "$pU" "$pE" \
    "$(awk -v a="$oR" -v b="$pR" 'BEGIN { printf "%.2fx", a / b }')"
done
echo "  goal: RMSE <= 0.95x GDAL's on the sea floor, <= 1x on the relief; no hole unfilled; nothing beyond the edge"

if [ ! -s "$OUT/grid5000.asc" ]; then
  "$GEN" 5000 5000 "$OUT/grid5000.asc" "$OUT/grid5000.csv"
fi
[ -s "$D/grid5000.tif" ] || gdal_translate -q "$OUT/grid5000.asc" "$D/grid5000.tif"
"$REPAIR" punch "$D/grid5000.tif" "$D/grid5000-holed.tif" 11 >/dev/null
read -r ours plain smooth shoalSafe rx0 scan suspects dab brushUndo dabs < <("$REPAIR" speed "$D/grid5000-holed.tif" "$D/grid5000-ours.tif")
rm -f "$D/grid5000-gdal.tif"
/usr/bin/time -f "%e" -o "$D/gdal-time.txt" "$FILLNODATA" -q "$D/grid5000-holed.tif" "$D/grid5000-gdal.tif" >/dev/null
gdal=$(cat "$D/gdal-time.txt")
echo "Speed, 5000 x 5000 grid with 10 % holes (wall clock):"
printf "  %-52s %8.3f s\n" "one plain pass over the grid (the yardstick)" "$plain"
printf "  %-52s %8.3f s  %s the plain pass\n" "our fill, in memory" "$ours" "$(awk -v a="$ours" -v b="$plain" 'BEGIN { printf "%.0fx", a / b }')"
printf "  %-52s %8.3f s  ours %s faster (goal >= 5x)\n" "gdal_fillnodata, the whole program" "$gdal" \
  "$(awk -v a="$gdal" -v b="$ours" 'BEGIN { printf "%.1fx", a / b }')"
printf "  %-52s %8.3f s  %s the plain pass (goal <= 10x)\n" "smooth:5 over the whole grid" "$smooth" \
  "$(awk -v a="$smooth" -v b="$plain" 'BEGIN { printf "%.0fx", a / b }')"
printf "  %-52s %8.3f s  %s the plain pass\n" "smooth:5:shoal-safe over the whole grid" "$shoalSafe" \
  "$(awk -v a="$shoalSafe" -v b="$plain" 'BEGIN { printf "%.0fx", a / b }')"
printf "  %-52s %8.3f s  %s the plain pass (goal <= 20x)\n" "limit-rx0:0.2 over the whole grid" "$rx0" \
  "$(awk -v a="$rx0" -v b="$plain" 'BEGIN { printf "%.0fx", a / b }')"
printf "  %-52s %8.3f s  %s the plain pass (goal <= 5x; %s suspects)\n" "spike scan (threshold 5) over the whole grid" "$scan" \
  "$(awk -v a="$scan" -v b="$plain" 'BEGIN { printf "%.0fx", a / b }')" "$suspects"
printf "  %-52s %8.5f s  (goal: with its redraw <= 16 ms; the redraw is the image section's)\n" \
  "a brush dab, radius 10 cells" "$dab"
printf "  %-52s %8.4f s  (goal <= 50 ms)\n" "undo of a brush stroke of $dabs dabs" "$brushUndo"

# Spikes: 0.5 to 5 m, either sign, injected into 0.1 % of the data cells (at least 100),
# apart from each other. The native ETOPO5 windows have cells of 9 km and relief of
# hundreds of metres between neighbours, far above such spikes; the survey-like grid is a
# 60 x 60 window of the sea floor resampled to 1 km cells (cubic spline), smooth as a
# gridded multibeam survey is between its soundings.
gdal_translate -q -srcwin 100 60 60 60 "$D/atlantic.tif" "$D/atlantic-small.tif"
rm -f "$D/atlantic-fine.tif"
gdalwarp -q -r cubicspline -tr 0.00833333333 0.00833333333 "$D/atlantic-small.tif" "$D/atlantic-fine.tif"
echo "Spikes found (threshold 5): injected spikes found by size, and clean cells flagged:"
printf "  %-40s %9s %9s %9s %9s %14s\n" "grid" "0.5-1 m" "1-2 m" "2-5 m" "all" "clean flagged"
for name in atlantic-fine atlantic himalaya; do
  read -r data injected n1 f1 n2 f2 n3 f3 flagged before < <("$REPAIR" spikes "$D/$name.tif" 5)
  printf "  %-40s %9s %9s %9s %9s %14s\n" "$name ($data cells)" "$f1/$n1" "$f2/$n2" "$f3/$n3" \
    "$(awk -v a=$((f1 + f2 + f3)) -v b="$injected" 'BEGIN { printf "%.1f%%", 100 * a / b }')" \
    "$(awk -v a="$flagged" -v b="$data" 'BEGIN { printf "%.3f%%", 100 * a / b }')"
done
echo "  goal: at least 95 % found, at most 0.1 % of clean cells flagged (on a survey-like grid)"
