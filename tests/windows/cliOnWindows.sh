#!/usr/bin/env bash
# depthforge-cli.exe under Wine against the Linux build of the same sources: the same
# bytes for info --json, export (with ops, ranges and regions), decimate, grid (from xyz
# and from a contour shapefile) and diff on
# the fixtures, standard input and output as binary streams, non-ASCII file names, and the
# formats the Windows build is made without refused naming the build that reads them.
# Usage: cliOnWindows.sh WINE WINDOWS_CLI LINUX_CLI SOURCE_DIR WORK_DIR
# (registered as a test of the Windows build; WINEPREFIX comes from the environment.)
set -uo pipefail
WINE=$1 WIN_CLI=$2 LINUX_CLI=$3 SRC=$4 WORK=$5

rm -rf "$WORK" && mkdir -p "$WORK/linux" "$WORK/windows" || exit 1
cp "$SRC"/tests/data/grid/*.asc "$SRC"/tests/data/grid/*.tsv "$SRC"/data/GB-IRL.csv \
   "$SRC"/tests/data/vector/mass_topo_survey.xyz "$SRC"/tests/data/vector/luxembourg_elev_c20m_3d.* "$WORK/" || exit 1
cd "$WORK" || exit 1
# Both programs run in the fixtures' folder on the same relative names, so that the texts
# they print (which name the files) can be compared byte for byte.
# A UTF-8 locale: Wine makes the Linux names of files in its character set.
export LC_ALL=C.UTF-8

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# run SIDE NAME ARGS...: the program of SIDE on ARGS, its standard output, standard
# error and exit code kept under SIDE/NAME.*; output files are named by the caller
# with the prefix @ (SIDE/ put in its place).
run() {
  local side=$1 name=$2
  shift 2
  local args=() a
  for a in "$@"; do args+=("${a//@/$side/}"); done
  if [ "$side" = windows ]; then
    "$WINE" "$WIN_CLI" "${args[@]}" >"$side/$name.out" 2>"$side/$name.err" </dev/null
  else
    "$LINUX_CLI" "${args[@]}" >"$side/$name.out" 2>"$side/$name.err" </dev/null
  fi
  echo $? >"$side/$name.code"
}

# same NAME ARGS...: both programs, then their standard output, exit codes and every
# output file compared.
same() {
  local name=$1
  shift
  run linux "$name" "$@"
  run windows "$name" "$@"
  local differs=""
  cmp -s "linux/$name.code" "windows/$name.code" || differs+=" exit code ($(cat linux/"$name".code) / $(cat windows/"$name".code))"
  cmp -s "linux/$name.out" "windows/$name.out" || differs+=" standard output"
  local a
  for a in "$@"; do
    case $a in
      @*) cmp -s "linux/${a#@}" "windows/${a#@}" || differs+=" ${a#@}" ;;
    esac
  done
  if [ "$(cat linux/"$name".code)" != 0 ]; then
    differs+=" (the Linux run failed: $(head -c 300 linux/"$name".err))"
  fi
  if [ -z "$differs" ]; then pass "$name: the same bytes"; else fail "$name differs:$differs"; fi
}

# The comparison run.
for f in luxembourg_elev_nodata.asc salish_topobathy_dxdy.asc volcano_maungawhau.tsv GB-IRL.csv; do
  same "info-$f" info "$f" --json
done
same export-whole export luxembourg_elev_nodata.asc @whole.asc
same export-ops export luxembourg_elev_nodata.asc @ops.asc --range 3:40,5:30 --region "2,2;30,4;35,28;6,25" \
  raise:12.5 mirror-ew lower:0.25 negate rotate
same export-set-xyz export salish_topobathy_dxdy.asc @set.xyz --xyz --range 0:20,0:15 set:42.125
same export-semicolon export volcano_maungawhau.tsv @volcano.csv --range 10:50,5:40 mirror-ns raise:3
same export-regional export GB-IRL.csv @regional.csv --regional-numbers lower:1.5
same decimate decimate luxembourg_elev_nodata.asc @reduced.asc --factor 3
same grid-xyz grid mass_topo_survey.xyz @grid.asc --target 120 --skip-rows 1
same grid-shapefile grid luxembourg_elev_c20m_3d.shp @from-shapes.asc --target 150
same grid-xyz-points grid mass_topo_survey.xyz @points.xyz --target 60 --xyz --flip --skip-rows 1
same diff-json diff luxembourg_elev_nodata.asc @whole.asc --json
same export-volcano export volcano_maungawhau.tsv @volcano-raised.csv --region "10,10;50,12;45,40;8,35" raise:3
same diff-grid diff volcano_maungawhau.tsv @volcano-raised.csv @change.csv --region "0,0;40,0;40,60;0,60"

# An output that is its own input is refused on both before any work: the file stays whole.
cp volcano_maungawhau.tsv linux/in-place.tsv && cp volcano_maungawhau.tsv windows/in-place.tsv
if ! "$LINUX_CLI" export linux/in-place.tsv linux/in-place.tsv raise:2 2>/dev/null &&
   ! "$WINE" "$WIN_CLI" export windows/in-place.tsv windows/in-place.tsv raise:2 2>/dev/null &&
   cmp -s linux/in-place.tsv volcano_maungawhau.tsv && cmp -s windows/in-place.tsv volcano_maungawhau.tsv; then
  pass "an output that is its own input: refused on both, the file whole"
else
  fail "an output that is its own input was not refused alike"
fi

# Standard input and output are binary: a grid piped in and out keeps its bytes, on
# Windows as on Linux (no CR LF for LF, no Ctrl+Z as the end of the text).
printf '1.5;2;\x1a3\n4;5;6\n7;8;9\n' >ctrlz.csv
"$LINUX_CLI" export - - raise:1 <luxembourg_elev_nodata.asc >linux/piped.asc 2>linux/piped.err
"$WINE" "$WIN_CLI" export - - raise:1 <luxembourg_elev_nodata.asc >windows/piped.asc 2>windows/piped.err
if [ -s linux/piped.asc ] && cmp -s linux/piped.asc windows/piped.asc; then
  pass "standard input to standard output: the same bytes"
else
  fail "standard input to standard output differs ($(head -c 200 windows/piped.err))"
fi
"$LINUX_CLI" info - --json <volcano_maungawhau.tsv >linux/stdin-info.json 2>/dev/null
"$WINE" "$WIN_CLI" info - --json <volcano_maungawhau.tsv >windows/stdin-info.json 2>/dev/null
if cmp -s linux/stdin-info.json windows/stdin-info.json && ! grep -q $'\r' windows/stdin-info.json; then
  pass "info --json of standard input: the same bytes, no CR"
else
  fail "info --json of standard input differs"
fi

# A file name outside the ANSI code page, read and written.
name=$'Tiefen \xc3\xbcber Gr\xc3\xbcnde \xe6\xb0\xb4\xe6\xb7\xb1.asc'
cp luxembourg_elev_nodata.asc "$name"
rm -f "windows/$name"
"$WINE" "$WIN_CLI" export "$name" "windows/$name" raise:2 >/dev/null 2>windows/nonascii.err
"$LINUX_CLI" export "$name" "linux/$name" raise:2 >/dev/null 2>&1
if [ -f "windows/$name" ] && cmp -s "linux/$name" "windows/$name"; then
  pass "a non-ASCII file name read and written"
else
  fail "a non-ASCII file name: $(head -c 300 windows/nonascii.err)"
fi

# A failed command leaves no file behind and keeps the one that was there.
echo previous >windows/kept.asc
"$WINE" "$WIN_CLI" export luxembourg_elev_nodata.asc windows/kept.asc --range 0:5000,0:3 >/dev/null 2>windows/kept.err
code=$?
if [ $code = 1 ] && [ "$(cat windows/kept.asc)" = previous ] && [ "$(ls windows | grep -c '\.tmp$')" = 0 ]; then
  pass "a refused export keeps the file and leaves no temporary file"
else
  fail "a refused export: exit code $code, $(cat windows/kept.asc | head -c 40), $(cat windows/kept.err)"
fi

# Formats of other builds: refused in one error line that names the build reading them.
expect_refusal() {
  local what=$1 expected=$2
  shift 2
  "$WINE" "$WIN_CLI" "$@" >/dev/null 2>windows/refusal.err
  local code=$?
  local text
  text=$(tr -d '\r' <windows/refusal.err)
  if [ $code = 1 ] && [ "$(printf '%s\n' "$text" | wc -l)" = 1 ] && [[ $text == error:*"$expected"* ]]; then
    pass "$what refused naming the build that reads it"
  else
    fail "$what: exit code $code, $text"
  fi
}
printf 'II*\0rest of a TIFF' >depths.tif
expect_refusal "a GeoTIFF" "the Linux build reads and writes them" info depths.tif
expect_refusal "writing a GeoTIFF" "the Linux build reads and writes them" \
  export luxembourg_elev_nodata.asc windows/out.tif
[ ! -e windows/out.tif ] && pass "no output of a refused format" ||
  fail "a refused format left an output file"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
