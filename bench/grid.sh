#!/usr/bin/env bash
# Grid section of `make bench`: a 5000 x 5000 grid (ESRI and bare semicolon forms) loaded
# and written by depthforge-cli against GDAL on the same file, the peak memory of the
# load, and the polygon edit and rotation against one plain copy of the grid in memory.
# Like with like: the load (info reads every value and sums them) against gdalinfo -stats,
# which also only reads every value and sums them (its statistics kept from the .aux.xml
# file it would otherwise write); the text write against GDAL's text write, both keeping
# every value (ours with --decimals exact, GDAL's AAIGrid at its full precision).
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
CLI="$BUILD/cli/depthforge-cli"
GEN="$BUILD/bench/bench_grid_generate"
OPS="$BUILD/bench/bench_grid_ops"
ROWS=5000
COLS=5000
ESRI="$OUT/grid5000.asc"
BARE="$OUT/grid5000.csv"
export LC_ALL=C

if [ ! -s "$ESRI" ] || [ ! -s "$BARE" ]; then
  echo "Generating the ${ROWS} x ${COLS} test grid in $OUT ..."
  "$GEN" "$ROWS" "$COLS" "$ESRI" "$BARE"
fi
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
echo "Grid ${ROWS} x ${COLS}: ESRI $(mb "$ESRI"), semicolons $(mb "$BARE")"

# One run: elapsed seconds and peak resident kilobytes into RUN_T and RUN_KB.
measure() {
  /usr/bin/time -f "%e %M" -o "$OUT/time.log" "$@" >/dev/null 2>"$OUT/stderr.log" || {
    echo "failed: $*" >&2; cat "$OUT/stderr.log" >&2; exit 1; }
  read -r RUN_T RUN_KB <"$OUT/time.log"
}
# The best of N runs into BEST_T, with the peak memory of that run in BEST_KB.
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

# Warm the page cache so that both programs read the files from memory.
cat "$ESRI" "$BARE" >/dev/null

best 3 "$CLI" info --json "$ESRI"; ourLoad=$BEST_T; ourLoadKB=$BEST_KB
best 3 "$CLI" info --json "$BARE"; ourBare=$BEST_T; ourBareKB=$BEST_KB
best 3 env GDAL_PAM_ENABLED=NO gdalinfo -stats "$ESRI"; gdalLoad=$BEST_T
best 3 "$CLI" export "$ESRI" "$OUT/ours.asc" --decimals exact; ourWrite=$BEST_T
best 3 "$CLI" export "$ESRI" "$OUT/ours.asc"; ourWriteTenths=$BEST_T
rm -f "$OUT/gdal.asc" "$OUT/gdal.prj" "$OUT"/gdal.asc.aux.xml
best 3 gdal_translate -q -of AAIGrid "$ESRI" "$OUT/gdal.asc"; gdalWrite=$BEST_T
rm -f "$OUT/gdal.asc" "$OUT/gdal.prj" "$OUT"/gdal.asc.aux.xml "$OUT"/grid5000.asc.aux.xml "$OUT/ours.asc" "$OUT"/*.log

# Megabytes of 10^6 bytes; /usr/bin/time reports kibibytes.
limitMB=$(awk -v c=$((ROWS * COLS)) 'BEGIN { printf "%.0f", (1.5 * c * 8 + 50e6) / 1e6 }')
toMB() { awk -v k="$1" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }'; }
printf '\n%-44s %12s %12s %8s\n' "ESRI grid, 25M cells (best of runs)" "depthforge" "GDAL" "ratio"
printf '%-44s %11ss %11ss %8s\n' "load: info  vs  gdalinfo -stats (both read)" "$ourLoad" "$gdalLoad" "$(ratio "$gdalLoad" "$ourLoad")"
printf '%-44s %11ss %11ss %8s\n' "load+write, every value: --decimals exact" "$ourWrite" "$gdalWrite" "$(ratio "$gdalWrite" "$ourWrite")"
printf '%-44s %11ss\n' "  (GDAL: -of AAIGrid); ours to tenths" "$ourWriteTenths"
printf '%-44s %11ss\n' "load of the bare semicolon form: info" "$ourBare"
printf '\n%-44s %9s MB   (limit 1.5 x 200 MB + 50 MB = %s MB)\n' "peak memory of the load: info, ESRI" \
  "$(toMB "$ourLoadKB")" "$limitMB"
printf '%-44s %9s MB\n' "peak memory of the load: info, semicolons" "$(toMB "$ourBareKB")"
awk -v a="$(toMB "$ourLoadKB")" -v b="$(toMB "$ourBareKB")" -v l="$limitMB" \
  'BEGIN { if (a > l || b > l) print "  OVER THE LIMIT" }'

echo
echo "In memory, 5000 x 5000 editable grid (Google Benchmark, mean of iterations):"
"$OPS" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(sys.stdin)["benchmarks"]}
copy = runs["BM_PlainCopy"]
print("  %-40s %9.1f ms" % ("one plain copy of the grid", copy))
for name, label in (("BM_PolygonEdit100", "polygon edit, 100 vertices"), ("BM_RotateClockwise", "rotate clockwise")):
    print("  %-40s %9.1f ms  %5.2fx the copy" % (label, runs[name], runs[name] / copy))
'
