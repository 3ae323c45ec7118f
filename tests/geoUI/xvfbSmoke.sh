#!/usr/bin/env bash
# Starts the real editor under a virtual X display in a folder holding the start-up grid,
# waits for its first image, takes a screenshot and checks that the depth image shows the
# grid's colours (deep blue sea, green land). Exit 77: skipped, Xvfb cannot run here.
set -uo pipefail
PROGRAM=$(realpath "$1")
GRID=$(realpath "$2")

for tool in xvfb-run Xvfb import xdotool convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (make deps installs xvfb, xauth, xdotool, imagemagick)"
    exit 77
  fi
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$GRID" "$WORK/GB-IRL.csv"
export XDG_DATA_HOME="$WORK/data-home"

cat >"$WORK/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -uo pipefail
cd "$WORK"
"$PROGRAM" &
pid=$!
# The main window appears after the start-up load; the first image 200 ms later.
for _ in $(seq 1 100); do
  if xdotool search --name '^Depthforge$' >/dev/null 2>&1; then break; fi
  sleep 0.2
done
sleep 2
import -window root "$WORK/shot.png"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
SESSION
chmod +x "$WORK/session.sh"

# Can Xvfb run at all here? (no display server binary, no permission to listen, ...)
if ! xvfb-run -a -s '-screen 0 1280x900x24' true >"$WORK/probe.log" 2>&1; then
  echo "SKIP: Xvfb cannot start here:"; cat "$WORK/probe.log"
  exit 77
fi

WORK="$WORK" PROGRAM="$PROGRAM" xvfb-run -a -s '-screen 0 1280x900x24' "$WORK/session.sh" >"$WORK/session.log" 2>&1
if [ ! -s "$WORK/shot.png" ]; then
  echo "FAIL: no screenshot"; cat "$WORK/session.log"; exit 1
fi

# Count the screenshot's pixels in the sea and land colours of the depth ramp: deep water
# has blue well above red and green, land has green well above red and blue.
read -r sea land total < <(convert "$WORK/shot.png" -depth 8 txt:- | awk -F'[(),]' '
  NR > 1 { r = $3; g = $4; b = $5; n++;
           if (b > 45 && b > r + 40 && b > g + 40 && r < 60) sea++;
           if (g > 70 && g > r + 50 && g > b + 50 && r < 20) land++ }
  END { print sea + 0, land + 0, n + 0 }')
echo "screenshot: $total pixels, $sea sea-coloured, $land land-coloured"
# The picture fills the middle column: a few tens of thousands of pixels of each.
if [ "$sea" -lt 20000 ] || [ "$land" -lt 5000 ]; then
  echo "FAIL: the depth image does not show the grid's colours"
  cp "$WORK/shot.png" /tmp/depthforge-smoke-failed.png 2>/dev/null && echo "screenshot kept in /tmp/depthforge-smoke-failed.png"
  cat "$WORK/session.log"
  exit 1
fi
echo "OK"
