#!/usr/bin/env bash
# Launcher with a 300 MB archive: time from its start to the runtime program running,
# against `cp` of the same file, and the launcher's peak memory. Run by bench/run.sh,
# which exports BUILD (the benchmark build), OUT (scratch folder) and HERE (bench/).
set -euo pipefail
: "${BUILD:?}" "${OUT:?}" "${HERE:?}"
ROOT=$(cd "$HERE/.." && pwd)
BARE=$BUILD/launcher/launcher-bare
RUNTIME=$BUILD/bench/bench_launcher_runtime
if [ ! -x "$BARE" ] || [ ! -x "$RUNTIME" ]; then
  echo "launcher not built (DF_BUILD_LAUNCHER=OFF?): skipped"
  exit 0
fi
RUNS=${LAUNCHER_BENCH_RUNS:-7}
SIZE=$((300 * 1000 * 1000))

W=$OUT/launcher
rm -rf "$W"
trap 'rm -rf "$W"' EXIT
mkdir -p "$W/install/runtime/bin" "$W/install/static" "$W/tmp"
head -c "$SIZE" /dev/urandom >"$W/archive.jar"
cmake -DPROGRAM="$BARE" -DARCHIVE="$W/archive.jar" -DOUTPUT="$W/install/launcher" \
  -P "$ROOT/launcher/cmake/AttachArchive.cmake"
cp "$RUNTIME" "$W/install/runtime/bin/java"
printf -- '-Xmx1g\n-Dfile.encoding=UTF-8\n' >"$W/install/static/runtime-args.txt"
export TMPDIR=$W/tmp DF_BENCH_STAMP=$W/stamp

micros() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }

launch_once() {  # prints microseconds from start to the runtime running
  rm -f "$DF_BENCH_STAMP"
  local t0; t0=$(micros)
  "$W/install/launcher"
  echo $(($(cat "$DF_BENCH_STAMP") - t0))
}

copy_once() {  # prints microseconds for cp of the same file into the same folder
  local t0 t1
  t0=$(micros)
  cp "$W/archive.jar" "$W/tmp/copy.jar"
  t1=$(micros)
  rm -f "$W/tmp/copy.jar"
  echo $((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

launch_once >/dev/null  # warm both into the page cache
copy_once >/dev/null
launches=() copies=()
for _ in $(seq "$RUNS"); do
  launches+=("$(launch_once)")
  copies+=("$(copy_once)")
done
launch=$(printf '%s\n' "${launches[@]}" | median)
copy=$(printf '%s\n' "${copies[@]}" | median)
peak=$(/usr/bin/time -f '%M' "$W/install/launcher" 2>&1 >/dev/null | tail -1)
left=$(find "$W/tmp" -name 'vantor-*.jar' | wc -l)

awk -v l="$launch" -v c="$copy" -v p="$peak" -v n="$RUNS" -v s="$SIZE" -v left="$left" 'BEGIN {
  printf "archive %.0f MB, median of %d runs\n", s / 1e6, n
  printf "  launcher start to runtime running  %8.1f ms\n", l / 1000
  printf "  cp of the same file                %8.1f ms\n", c / 1000
  printf "  ratio launcher / cp                %8.2f   (goal <= 1.5)\n", l / c
  printf "  launcher peak memory               %8.1f MB (goal < 20 MB; GNU time max RSS)\n", p / 1024
  printf "  temporary archives left behind     %8d\n", left
}'
