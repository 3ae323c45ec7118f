#!/usr/bin/env bash
# Runs every fuzz target for a while and keeps what it finds. Called by `make fuzz`:
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Each target starts from its corpus (fuzz/corpus/<name>, and what earlier runs found in
# fuzz/found/<name>); new inputs that reach new code go to fuzz/found/<name>, inputs that
# crash to fuzz/found/crashes/<name>. Targets run one after another at the lowest
# priority, so that a shared machine keeps a core for other work.
set -uo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
SECONDS_EACH=${2:-60}
shift 2 || true
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(raster_text xyz_text shapefile launcher_arguments edit_log gdal_raster)

failed=()
for t in "${TARGETS[@]}"; do
  found="$HERE/found/$t"
  crashes="$HERE/found/crashes/$t"
  mkdir -p "$found" "$crashes"
  seeds=("$HERE/corpus/$t")
  [ -d "$ROOT/tests/data/fuzz/$t" ] && seeds+=("$ROOT/tests/data/fuzz/$t")
  # The format libraries under GDAL leak on every file they refuse, which would make
  # libFuzzer's leak check run after every input: there the replay's check (with the
  # suppressions) stands in for it.
  leaks=()
  [ "$t" = gdal_raster ] && leaks=(-detect_leaks=0)
  dict=()
  [ -f "$HERE/$t.dict" ] && dict=(-dict="$HERE/$t.dict")
  echo "=== $t: ${SECONDS_EACH} s"
  log="$HERE/found/$t.log"
  # Leaks of the format libraries under GDAL are theirs (formatLibraries.lsan).
  LSAN_OPTIONS="suppressions=$HERE/formatLibraries.lsan:print_suppressions=0" nice -n 19 "$BUILD/fuzz/fuzz_$t" "$found" "${seeds[@]}" "${dict[@]}" "${leaks[@]}" \
    -max_total_time="$SECONDS_EACH" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" >"$log" 2>&1
  rc=$?
  # The last coverage line and the totals.
  grep -E '^#[0-9]+' "$log" | tail -1
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb' "$log"
  if [ $rc -ne 0 ]; then
    failed+=("$t")
    echo "$t FOUND A FAULT (exit $rc): see $log and $crashes"
    grep -E 'ERROR|broken promise|SUMMARY' "$log" | head -5
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Faults found by: ${failed[*]}"
  exit 1
fi
echo "No faults found."
