#!/usr/bin/env bash
# Cut and fill section of `make bench`: in memory, the volumes of a 5000 x 5000 pair
# against one plain sum over both grids, and of a 100-vertex edit region as the window
# recomputes them after an edit; from files, depthforge-cli diff against gdal_calc.py on
# the same two ESRI grids. Called by bench/run.sh with BUILD, OUT and HERE set.
set -euo pipefail
CLI="$BUILD/cli/depthforge-cli"
GEN="$BUILD/bench/bench_grid_generate"
DIFF="$BUILD/bench/bench_diff"
ROWS=5000
COLS=5000
BEFORE="$OUT/grid5000.asc"
AFTER="$OUT/grid5000-dredged.asc"
export LC_ALL=C

# CPU time of the one thread each runs on: the figures stay put on a shared machine.
echo "In memory, a 5000 x 5000 pair of grids (Google Benchmark, CPU time, mean of iterations):"
"$DIFF" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = {b["name"].split("/")[0]: b["cpu_time"] for b in json.load(sys.stdin)["benchmarks"]}
plain = runs["BM_PlainSumOfBoth"]
print("  %-52s %8.1f ms" % ("one plain sum over both grids (the yardstick)", plain))
print("  %-52s %8.1f ms  %5.2fx the plain sum (goal <= 2x)" % ("cut, fill and net volumes of the pair", runs["BM_CutFillVolumes"], runs["BM_CutFillVolumes"] / plain))
print("  %-52s %8.1f ms  %5.2fx" % ("the difference grid", runs["BM_DifferenceGrid"], runs["BM_DifferenceGrid"] / plain))
print("  %-52s %8.1f ms  %5.2fx" % ("volumes of the pair in a 100-vertex region", runs["BM_RegionVolumes100"], runs["BM_RegionVolumes100"] / plain))
print("  %-52s %8.1f ms  (goal <= 50 ms)" % ("edit region volumes after an edit, 100 vertices", runs["BM_EditRegionVolumes100"]))
'

if [ ! -s "$BEFORE" ]; then
  echo "Generating the ${ROWS} x ${COLS} test grid in $OUT ..."
  "$GEN" "$ROWS" "$COLS" "$BEFORE" "$OUT/grid5000.csv"
fi
if [ ! -s "$AFTER" ]; then
  # A dredged basin: the middle of the grid lowered by 2.5 m, written as the export writes.
  "$CLI" export "$BEFORE" "$AFTER" lower:2.5 --region "1000,1000;4000,1200;3800,4000;1200,3700" >/dev/null
fi
cat "$BEFORE" "$AFTER" >/dev/null

measure() {
  /usr/bin/time -f "%e %M" -o "$OUT/time.log" "$@" >/dev/null 2>"$OUT/stderr.log" || {
    echo "failed: $*" >&2; cat "$OUT/stderr.log" >&2; exit 1; }
  read -r RUN_T RUN_KB <"$OUT/time.log"
}
best() {
  local n=$1; shift
  BEST_T=""; BEST_KB=""
  for _ in $(seq "$n"); do
    measure "$@"
    if [ -z "$BEST_T" ] || awk -v a="$RUN_T" -v b="$BEST_T" 'BEGIN { exit !(a < b) }'; then
      BEST_T=$RUN_T; BEST_KB=$RUN_KB
    fi
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }'; }
toMB() { awk -v k="$1" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }'; }

best 2 "$CLI" diff "$BEFORE" "$AFTER"; ourVolumes=$BEST_T; ourKB=$BEST_KB
best 2 "$CLI" diff "$BEFORE" "$AFTER" "$OUT/change.asc"; ourGrid=$BEST_T
rm -f "$OUT/gdal-change.tif"
best 2 gdal_calc.py --quiet --overwrite -A "$BEFORE" -B "$AFTER" --calc="B-A" --outfile "$OUT/gdal-change.tif"
gdalCalc=$BEST_T
"$CLI" diff --json "$BEFORE" "$AFTER" >"$OUT/diff.json"
rm -f "$OUT/change.asc" "$OUT/gdal-change.tif" "$OUT"/*.log

printf '\n%-52s %12s %12s %8s\n' "Two ESRI grids of 25M cells (best of runs)" "depthforge" "GDAL" "ratio"
printf '%-52s %11ss\n' "load both, volumes: diff A B" "$ourVolumes"
printf '%-52s %11ss %11ss %8s\n' "load both, write B-A: diff A B OUT  vs  gdal_calc.py" "$ourGrid" "$gdalCalc" \
  "$(ratio "$gdalCalc" "$ourGrid")"
printf '%-52s %9s MB\n' "peak memory of diff A B" "$(toMB "$ourKB")"
python3 -c '
import json, sys
j = json.load(open(sys.argv[1]))
print("  the dredged basin: cut %.1f m3 over %.0f m2 (%d cells), fill %.1f m3, %d cells without data" %
      (j["cut_volume"], j["cut_area"], j["cut_cells"], j["fill_volume"], j["nodata_cells"]))
' "$OUT/diff.json"
rm -f "$OUT/diff.json"
