#!/usr/bin/env bash
# GDAL section of `make bench`: a 5000 x 5000 float32 GeoTIFF (written by the component,
# tiled and deflate-compressed, and a plain striped copy) loaded into a data set as the
# editor and the CLI load it, through the component,
# against gdal_translate on the same file in the same run, and written back.
# The peer: gdal_translate -of ENVI into GDAL's in-memory files (/vsimem). It decodes
# every cell through the same GeoTIFF driver into float32 and hands them to memory, as
# our reader hands them to a grid; the MEM format is not an output gdal_translate
# offers, and ENVI's raw layout costs it no more than one copy. Both are whole programs,
# each paying GDAL's start-up once.
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
TOOL="$BUILD/bench/bench_gdal_raster"
if [ ! -x "$TOOL" ]; then
  echo "skipped: the GDAL component is not built (GDAL or PROJ missing)"
  exit 0
fi
ROWS=5000
COLS=5000
TIFF="$OUT/grid5000.tif"
PLAIN="$OUT/grid5000-plain.tif"
export LC_ALL=C

if [ ! -s "$TIFF" ] || [ ! -s "$PLAIN" ]; then
  echo "Generating the ${ROWS} x ${COLS} GeoTIFF in $OUT ..."
  "$TOOL" generate "$ROWS" "$COLS" "$TIFF"
  gdal_translate -q -co COMPRESS=NONE -co TILED=NO "$TIFF" "$PLAIN"
fi
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
echo "GeoTIFF ${ROWS} x ${COLS} float32: deflate, tiled $(mb "$TIFF"); plain, striped $(mb "$PLAIN")"

# One run: elapsed and processor seconds (user + system) and peak resident kilobytes.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$OUT/time.log" "$@" >/dev/null 2>"$OUT/stderr.log" || {
    echo "failed: $*" >&2; cat "$OUT/stderr.log" >&2; exit 1; }
  read -r RUN_T RUN_U RUN_S RUN_KB <"$OUT/time.log"
  RUN_CPU=$(awk -v u="$RUN_U" -v s="$RUN_S" 'BEGIN { printf "%.2f", u + s }')
}
# The best of N runs, elapsed and processor time each (on a shared machine the elapsed
# time follows the load; the processor time much less).
best() {
  local n=$1; shift
  BEST_T=""; BEST_CPU=""; BEST_KB=""
  for _ in $(seq "$n"); do
    measure "$@"
    if [ -z "$BEST_T" ] || awk -v a="$RUN_T" -v b="$BEST_T" 'BEGIN { exit !(a < b) }'; then
      BEST_T=$RUN_T; BEST_KB=$RUN_KB
    fi
    if [ -z "$BEST_CPU" ] || awk -v a="$RUN_CPU" -v b="$BEST_CPU" 'BEGIN { exit !(a < b) }'; then
      BEST_CPU=$RUN_CPU
    fi
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }
# The read's limit: ours at most 1.20x GDAL's time; a figure over it says so on its line.
over() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a / b > 1.20) printf "  OVER THE LIMIT" }'; }
toMB() { awk -v k="$1" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }'; }

cat "$TIFF" "$PLAIN" >/dev/null
printf '\n%-40s %11s %11s %10s   (limit 1.20x)\n' "read (best of 5)" "depthforge" "GDAL" "ours/GDAL"
for f in "$TIFF" "$PLAIN"; do
  best 5 "$TOOL" read "$f"; ours=$BEST_T; oursCPU=$BEST_CPU; oursKB=$BEST_KB
  best 5 gdal_translate -q -of ENVI "$f" /vsimem/out.bin; peer=$BEST_T; peerCPU=$BEST_CPU; peerKB=$BEST_KB
  echo "$(basename "$f"): read  vs  gdal_translate -of ENVI /vsimem/"
  printf '%-40s %10ss %10ss %10s%s\n' "  elapsed" "$ours" "$peer" "$(ratio "$ours" "$peer")" "$(over "$ours" "$peer")"
  printf '%-40s %10ss %10ss %10s%s\n' "  processor (user + system)" "$oursCPU" "$peerCPU" "$(ratio "$oursCPU" "$peerCPU")" \
    "$(over "$oursCPU" "$peerCPU")"
  printf '%-40s %8s MB %8s MB\n' "  peak memory" "$(toMB "$oursKB")" "$(toMB "$peerKB")"
done
# The reader process: the same load with the format libraries in a process of their own
# (the values handed back through shared memory), against the load in this process.
printf '\n%-40s %11s %11s %10s   (goal 1.15x)\n' "read in a reader process (best of 5)" "isolated" "in-process" "ratio"
for f in "$TIFF" "$PLAIN"; do
  best 5 "$TOOL" read-isolated "$f"; iso=$BEST_T; isoCPU=$BEST_CPU; isoKB=$BEST_KB
  best 5 "$TOOL" read "$f"; here=$BEST_T; hereCPU=$BEST_CPU; hereKB=$BEST_KB
  echo "$(basename "$f"): read-isolated  vs  read"
  printf '%-40s %10ss %10ss %10s\n' "  elapsed" "$iso" "$here" "$(ratio "$iso" "$here")"
  printf '%-40s %10ss %10ss %10s\n' "  processor (user + system)" "$isoCPU" "$hereCPU" "$(ratio "$isoCPU" "$hereCPU")"
  printf '%-40s %8s MB %8s MB\n' "  peak memory (the larger process)" "$(toMB "$isoKB")" "$(toMB "$hereKB")"
done
# Writing: the plain file read and written as our deflate-compressed, tiled GeoTIFF,
# against gdal_translate with the same creation options.
best 3 "$TOOL" copy "$PLAIN" "$OUT/ours-copy.tif"; ours=$BEST_T; oursCPU=$BEST_CPU
best 3 gdal_translate -q -co COMPRESS=DEFLATE -co TILED=YES -co BIGTIFF=IF_SAFER -co NUM_THREADS=ALL_CPUS \
  "$PLAIN" "$OUT/gdal-copy.tif"; peer=$BEST_T; peerCPU=$BEST_CPU
echo "read and write as deflate GeoTIFF  vs  gdal_translate -co COMPRESS=DEFLATE -co TILED=YES"
printf '%-40s %10ss %10ss %10s\n' "  elapsed" "$ours" "$peer" "$(ratio "$ours" "$peer")"
printf '%-40s %10ss %10ss %10s\n' "  processor (user + system)" "$oursCPU" "$peerCPU" "$(ratio "$oursCPU" "$peerCPU")"
rm -f "$OUT/ours-copy.tif" "$OUT/gdal-copy.tif" "$OUT"/*.log
