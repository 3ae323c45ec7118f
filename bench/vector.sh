#!/usr/bin/env bash
# Vector import: `depthforge-cli grid` against `gdal_grid -a linear` making the same grid
# from the same file (a scattered cloud of 100k and 1M points, and a contour shapefile),
# peak memory, and how far the two grids differ at the nodes both fill; then clouds of
# 10 M and 20 M points step by step, and the triangulation alone at 1, 6 and 12 M points.
# Run by bench/run.sh, which exports BUILD, OUT and HERE.
set -euo pipefail
CLI="$BUILD/cli/depthforge-cli"
GEN="$BUILD/bench/bench_vector"
D="$OUT/vector"
mkdir -p "$D"

"$GEN" cloud "$D/cloud_1m.csv" 1000000 1
"$GEN" cloud "$D/cloud_100k.csv" 100000 2
"$GEN" contours "$D/contours" >/dev/null

# Runs a command under /usr/bin/time: SECS (elapsed), CPU (user + system seconds, less
# disturbed by other work on the machine) and MB (peak resident memory).
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$D/time.txt" "$@" >"$D/run.log" 2>&1 || { cat "$D/run.log"; exit 1; }
  local user sys
  read -r SECS user sys KB <"$D/time.txt"
  CPU=$(python3 -c "print(f'{$user + $sys:.2f}')")
  MB=$((KB / 1024))
}

# Ours is written in depths (heights negated); GDAL's in heights. RMS and largest
# difference over the nodes that both grids fill, and the share of GDAL's nodes we fill.
compare() {
  python3 - "$1" "$2" <<'PY'
import math, sys
def grid(path):
    head, rows = {}, []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0][0].isalpha():
                head[parts[0].lower()] = parts[1]
            else:
                rows.append([float(v) for v in parts])
    return head, rows
(ho, ours), (hg, gdal) = grid(sys.argv[1]), grid(sys.argv[2])
assert len(ours) == len(gdal) and len(ours[0]) == len(gdal[0]), "grid sizes differ"
nd_o, nd_g = float(ho["nodata_value"]), float(hg["nodata_value"])
n = both = 0
ss = worst = 0.0
for ro, rg in zip(ours, gdal):
    for o, g in zip(ro, rg):
        if g == nd_g:
            continue
        n += 1
        if o == nd_o:
            continue
        both += 1
        d = -o - g
        ss += d * d
        worst = max(worst, abs(d))
print(f"{math.sqrt(ss / both):.2f} {worst:.1f} {100.0 * both / n:.1f}")
PY
}

printf '\n%-24s %8s %8s %8s %8s %9s %8s %8s %7s %7s %7s\n' "input (grid of 800)" "ours s" "gdal s" \
  "ours cpu" "gdal cpu" "speed-up" "ours MB" "gdal MB" "RMS m" "max m" "filled"
run_pair() {  # label, GDAL's source, its layer, name, our source and options..., --, gdal_grid options...
  local label=$1 src=$2 layer=$3 name=$4
  shift 4
  local ours=() gdalopts=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  gdalopts=("$@")
  timed "$CLI" grid "${ours[0]}" "$D/ours_$name.asc" --target 800 "${ours[@]:1}"
  local os=$SECS oc=$CPU omb=$MB
  local ncols nrows xll yll cs
  read -r ncols nrows xll yll cs < <(awk 'NR<=5 {sub(/\r$/, ""); printf "%s ", $2} END {print ""}' "$D/ours_$name.asc")
  # GDAL's cells on ours: the same corner and extent, so both place column c's value at
  # xll + (c + 0.5) cs and row r's at yll + (nrows - 0.5 - r) cs.
  read -r x0 x1 y0 y1 < <(python3 -c "c=$cs; print($xll, $xll+$ncols*c, $yll, $yll+$nrows*c)")
  timed gdal_grid -q -a linear:nodata=-9999 "${gdalopts[@]}" -outsize "$ncols" "$nrows" \
    -txe "$x0" "$x1" -tye "$y0" "$y1" -ot Float32 -of GTiff -l "$layer" "$src" "$D/gdal_$name.tif"
  local gs=$SECS gc=$CPU gmb=$MB
  gdal_translate -q -of AAIGrid "$D/gdal_$name.tif" "$D/gdal_$name.asc"
  read -r rms worst filled < <(compare "$D/ours_$name.asc" "$D/gdal_$name.asc")
  printf '%-24s %8s %8s %8s %8s %4.0fx/%-3.0fx %8s %8s %7s %7s %6s%%\n' "$label" "$os" "$gs" "$oc" "$gc" \
    "$(python3 -c "print($gs / max($os, 0.01))")" "$(python3 -c "print($gc / max($oc, 0.01))")" \
    "$omb" "$gmb" "$rms" "$worst" "$filled"
  read -r oursErr gdalErr cells < <("$GEN" truth "$D/ours_$name.asc" "$D/gdal_$name.asc")
  TRUTH+=("$(printf '%-24s %10s %10s %8s %9s' "$label" "$oursErr" "$gdalErr" \
    "$(python3 -c "print(f'{$oursErr / $gdalErr:.3f}x')")" "$cells")")
}
TRUTH=()

for n in 100k 1m; do
  cat >"$D/cloud_$n.vrt" <<EOF
<OGRVRTDataSource><OGRVRTLayer name="cloud_$n"><SrcDataSource>$D/cloud_$n.csv</SrcDataSource>
<GeometryType>wkbPoint25D</GeometryType><GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>
</OGRVRTLayer></OGRVRTDataSource>
EOF
done
run_pair "scattered cloud, 100k" "$D/cloud_100k.vrt" cloud_100k 100k "$D/cloud_100k.csv" --skip-rows 1 --
run_pair "scattered cloud, 1M" "$D/cloud_1m.vrt" cloud_1m 1m "$D/cloud_1m.csv" --skip-rows 1 --
run_pair "contour shapefile" "$D/contours.shp" contours contours "$D/contours.shp" --field ELEV -- -zfield ELEV
echo "(ours: the whole import and the ESRI text written; s = elapsed, cpu = user + system seconds;"
echo " speed-up = gdal / ours by elapsed / by cpu; peak resident memory; RMS and max difference over"
echo " the nodes both fill, ours negated back to heights; filled = share of GDAL's nodes ours fills)"
printf '\n%-24s %10s %10s %8s %9s\n' "error against the seabed" "ours RMS m" "gdal RMS m" "ours/gdal" "cells"
printf '%s\n' "${TRUTH[@]}"
echo "(each grid against the seabed the points and contours were drawn from, at the centre its header"
echo " gives each cell, over the cells both fill inside the grids' outer ring)"

# Millions of soundings: the grid command on 10 M scattered points to a 3000-wide grid and
# on 20 M to a 4000-wide one (the clouds are made once and kept), then each step of the
# same import timed in a second run. The aim: 10 M in at most 8 s and 1.5 GB.
[ -s "$D/cloud_10m.csv" ] || "$GEN" cloud "$D/cloud_10m.csv" 10000000 3
[ -s "$D/cloud_20m.csv" ] || "$GEN" cloud "$D/cloud_20m.csv" 20000000 4
printf '\n%-28s %8s %8s %8s %10s\n' "input" "ours s" "ours cpu" "ours MB" "nodes"
for c in "10m 3000" "20m 4000"; do
  read -r name target <<<"$c"
  timed "$CLI" grid "$D/cloud_$name.csv" "$D/ours_$name.asc" --target "$target" --skip-rows 1
  "$GEN" steps "$D/cloud_$name.csv" "$target" >"$D/steps_$name.txt"
  nodes=$(sed -n 's/.*(\([0-9]*\) nodes triangulated).*/\1/p' "$D/steps_$name.txt")
  printf '%-28s %8s %8s %8s %10s\n' "${name^^} points, grid of $target" "$SECS" "$CPU" "$MB" "$nodes"
  sed 's/^/    /' "$D/steps_$name.txt"
done
rm -f "$D"/cloud_*.csv.asc
echo "(the whole grid command; nodes = distinct working-grid nodes triangulated; then the elapsed"
echo " time of each step of a second run of the same import)"
# The peer on the 10 M cloud, for as long as we give it.
cat >"$D/cloud_10m.vrt" <<EOF
<OGRVRTDataSource><OGRVRTLayer name="cloud_10m"><SrcDataSource>$D/cloud_10m.csv</SrcDataSource>
<GeometryType>wkbPoint25D</GeometryType><GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>
</OGRVRTLayer></OGRVRTDataSource>
EOF
if timeout 60 gdal_grid -q -a linear:nodata=-9999 -outsize 3000 2250 -ot Float32 -of GTiff -l cloud_10m \
  "$D/cloud_10m.vrt" "$D/gdal_10m.tif" >/dev/null 2>&1; then
  echo "gdal_grid -a linear on the 10 M cloud finished within 60 s"
else
  echo "gdal_grid -a linear on the 10 M cloud: not done after 60 s (stopped)"
fi
rm -f "$D/gdal_10m.tif"

printf '\ntriangulation alone (whole-number points on 77 %% of the nodes of a 4:3 grid, added in x order;\n'
printf 'best of three):\n'
for n in 1000000 6000000 12000000; do
  read -r n tris secs cpu < <("$GEN" triangulate "$n")
  printf '  %9s points, %9s triangles: %6s s elapsed, %6s s CPU, %s points/s\n' \
    "$n" "$tris" "$secs" "$cpu" "$(python3 -c "print(f'{$n / $secs:,.0f}')")"
done
