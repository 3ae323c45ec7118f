#!/usr/bin/env bash
# Undo section of `make bench`: on a 5000 x 5000 editable grid in memory, a 100-vertex
# polygon edit as the window makes it (keeping its bounding box's edit layer) against its
# undo, a rotation against its undo, both beside one plain copy of the grid; the history's
# memory after ten polygon edits against their bounding boxes' cells x 4 B + 1 MB; the
# journal after the 100th step (on the window's thread, and until it is on the disk); and the
# SHA-256 of the 5000 x 5000 ESRI file, which the editor takes at each load for the edit log,
# measured as a program of its own (the load's fingerprint function) against sha256sum on the
# same file.
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
BENCH="$BUILD/bench/bench_undo"
SHA="$BUILD/bench/bench_sha256"
GEN="$BUILD/bench/bench_grid_generate"
CLI="$BUILD/cli/depthforge-cli"
ESRI="$OUT/grid5000.asc"
export LC_ALL=C

if [ ! -s "$ESRI" ]; then
  echo "Generating the 5000 x 5000 test grid in $OUT ..."
  "$GEN" 5000 5000 "$ESRI" "$OUT/grid5000.csv"
fi
mkdir -p "$OUT/undo-journal"

if [ ! -x "$BENCH" ]; then
  echo "bench_undo was not built (the history needs DF_BUILD_GUI=ON): the fingerprint alone"
else
echo "In memory, 5000 x 5000 editable grid (Google Benchmark, mean of iterations):"
QT_QPA_PLATFORM=offscreen "$BENCH" "$OUT/undo-journal" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(sys.stdin)["benchmarks"]}
t = lambda n: runs[n]["real_time"]
copy = t("BM_PlainCopy")
print("  %-46s %9.1f ms" % ("one plain copy of the grid", copy))
edit, undo = t("BM_PolygonEditKeepingUndo"), t("BM_PolygonUndo")
rot, rotUndo = t("BM_Rotate"), t("BM_RotateUndo")
print("  %-46s %9.1f ms  %5.2fx the copy" % ("polygon edit, 100 vertices, keeping its undo", edit, edit / copy))
print("  %-46s %9.1f ms  %5.2fx the edit   (limit 2x)%s" % ("its undo", undo, undo / edit, "" if undo <= 2 * edit else "  OVER"))
print("  %-46s %9.1f ms  %5.2fx the copy" % ("rotate clockwise", rot, rot / copy))
print("  %-46s %9.1f ms  %5.2fx the rotation (limit 1.5x)%s" % ("its undo", rotUndo, rotUndo / rot, "" if rotUndo <= 1.5 * rot else "  OVER"))
j, d = runs["BM_JournalAfterStep100"], runs["BM_JournalOnDiskAfterStep100"]
print("  %-46s %9.2f ms  (limit 5 ms)%s   log %.0f kB" % ("journal after step 100, on the window", j["real_time"], "" if j["real_time"] <= 5 else "  OVER", j["log_kB"]))
print("  %-46s %9.2f ms  (written and flushed by the journal thread)" % ("  ... on the disk after", d["real_time"]))
'

QT_QPA_PLATFORM=offscreen "$BENCH" --memory | python3 -c '
import json, sys
m = json.load(sys.stdin)
print("  %-46s %9.1f MB  (limit: boxes %d cells x 4 B + 1 MB = %.1f MB)%s" % (
    "history memory of ten polygon edits", m["history_bytes"] / 1e6, m["box_cells"], m["limit_bytes"] / 1e6,
    "" if m["history_bytes"] <= m["limit_bytes"] else "  OVER"))
'
fi

# The fingerprint of a load: the same file hashed by sha256sum, warm in the page cache.
cat "$ESRI" >/dev/null
best() {
  local n=$1; shift; BEST=""
  for _ in $(seq "$n"); do
    local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    local d; d=$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$BEST" ] || awk -v a="$d" -v b="$BEST" 'BEGIN { exit !(a < b) }'; then BEST=$d; fi
  done
}
# The fingerprint alone, as the load takes it, and the peer, each a whole program on the
# same warm file.
best 3 "$SHA" "$ESRI"; ours=$BEST
best 3 sha256sum "$ESRI"; peer=$BEST
[ "$("$SHA" "$ESRI" | cut -d' ' -f1)" = "$(sha256sum "$ESRI" | cut -d' ' -f1)" ] || echo "  THE DIGESTS DIFFER"
mb=$(awk -v b="$(stat -c %s "$ESRI")" 'BEGIN { printf "%.0f", b / 1e6 }')
printf '\n%-48s %9ss\n' "SHA-256 of the ${mb} MB ESRI grid (the load's)" "$ours"
printf '%-48s %9ss  ratio %s\n' "sha256sum of the file (peer)" "$peer" \
  "$(awk -v a="$peer" -v b="$ours" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }')"
rm -rf "$OUT/undo-export.asc" "$OUT/undo-export.json" "$OUT/undo-journal"
