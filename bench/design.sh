#!/usr/bin/env bash
# Design section of `make bench`: the profile along a 10,000-cell line of a 5000 x 5000 grid
# and the profile panel's redraw of it (within one frame, 16 ms), beside one plain pass over
# the grid; a channel of 20 km on 2 m cells with 100 sections (laid on the grid, volumes,
# undo kept, edit)
# against one plain pass over its grid (limit 5x).
# Called by bench/run.sh with BUILD (Release build), OUT (scratch folder) and HERE set.
set -euo pipefail
BENCH="$BUILD/bench/bench_design"
if [ ! -x "$BENCH" ]; then
  echo "bench_design was not built (the profile panel needs DF_BUILD_GUI=ON)"
  exit 0
fi
QT_QPA_PLATFORM=offscreen "$BENCH" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(sys.stdin)["benchmarks"]}
t = lambda n: runs[n]["real_time"]
plain = t("BM_PlainPass5000")
print("  %-52s %9.2f ms" % ("one plain pass over 5000 x 5000", plain))
prof, draw = t("BM_Profile10000Cells"), t("BM_ProfilePanelRedraw")
print("  %-52s %9.2f ms  %5.3fx the pass" % ("profile along 10,000 cells (10,004 samples)", prof, prof / plain))
print("  %-52s %9.2f ms  (one frame: 16 ms)%s" % ("profile panel redraw, 1200 x 300", draw, "" if draw <= 16 else "  OVER"))
print("  %-52s %9.2f ms  (one frame: 16 ms)%s" % ("profile and redraw together", prof + draw, "" if prof + draw <= 16 else "  OVER"))
cplain, chan = t("BM_PlainPassChannelGrid"), t("BM_Channel20km")
print("  %-52s %9.2f ms" % ("one plain pass over 500 x 10500 (2 m cells)", cplain))
print("  %-52s %9.2f ms  %5.2fx the pass (limit 5x)%s" % ("channel 20 km, 100 sections: laid, volumes, undo, edit", chan, chan / cplain, "" if chan <= 5 * cplain else "  OVER"))
'
