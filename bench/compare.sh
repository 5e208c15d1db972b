#!/usr/bin/env bash
# Times Glint and the peer programs side by side on the same workloads, alternating their runs.
#   bench/compare.sh [RUNS]        RUNS per side and workload (default 7, at least 7 for the table)
# Builds the peers into $PEERS (default /tmp/glint-peers) when they are missing, Glint into
# build-bench/ (Release), then prints one table: median and range of each side's
# wall time, the median of the per-round ratios Glint/peer, peak memory (from /usr/bin/time -v) and
# output bytes. Workloads whose Glint side is not built (no compiler, no XML converter) are skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
peers=${PEERS:-/tmp/glint-peers}
peersrc="$here/../shared/peers"
work=${WORK:-/tmp/glint-compare}
mkdir -p "$work"

[ -x /usr/bin/time ] || { echo "compare: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
if [ ! -f "$peers/lib/libming.a" ] || [ ! -x "$peers/bin/swfmill" ]; then
  [ -f "$peersrc/build.sh" ] || { echo "compare: no peers at $peersrc" >&2; exit 1; }
  echo "compare: building the peers into $peers"
  bash "$peersrc/build.sh" "$peers" >/dev/null
fi
ming="-I$peers/include $peers/lib/libming.a -lpng -lz -lfreetype -lm"
gcc -O2 -o "$work/ming_shapes" "$peersrc/bench/ming_shapes.c" $ming
gcc -O2 -o "$work/ming_compile" "$peersrc/bench/ming_compile.c" $ming
gcc -O2 -o "$work/raw_deflate" "$peersrc/bench/raw_deflate.c" -lz
python3 "$peersrc/bench/gen_w3.py" "$work/w3.as" >/dev/null

"$here/scripts/build.sh" build-bench -DCMAKE_BUILD_TYPE=Release -- glint_shapes glint_tool >/dev/null
gl="$here/build-bench"

# run NAME OUTFILE CMD...: one timed run; appends "NAME wall_s maxrss_kb bytes" to $work/times.
run() {
  local name=$1 out=$2; shift 2
  local t0 t1 wall rss bytes
  t0=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "compare: $name failed:"; cat "$work/stderr.txt"; exit 1; }
  t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", (b - a) / 1e9}')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  bytes=$(stat -c %s "$out" 2>/dev/null || echo 0)
  echo "$name $wall $rss $bytes" >>"$work/times"
}

: >"$work/times"
pair() {  # pair WORKLOAD GLINT_OUT PEER_OUT -- GLINT_CMD... -- PEER_CMD...
  local w=$1 gout=$2 pout=$3; shift 3; shift
  local gcmd=() pcmd=()
  while [ "$1" != "--" ]; do gcmd+=("$1"); shift; done; shift
  pcmd=("$@")
  "${gcmd[@]}" >/dev/null 2>&1; "${pcmd[@]}" >/dev/null 2>&1   # warm-up
  for _ in $(seq "$runs"); do
    run "$w:glint" "$gout" "${gcmd[@]}"
    run "$w:peer" "$pout" "${pcmd[@]}"
  done
}

pair W1 "$work/g1.swf" "$work/p1.swf" -- "$gl/glint_shapes" "$work/g1.swf" -- "$work/ming_shapes" "$work/p1.swf"
pair W2 "$work/g2.swf" "$work/p2.swf" -- "$gl/glint_shapes" "$work/g2.swf" 6 -- "$work/ming_shapes" "$work/p2.swf" 6
# The floor of W2: one compress2 at level 6 over the same body (the peer's helper, on Glint's W1 file).
pair W2floor "$work/g2.swf" "$work/g1.z.swf" -- "$gl/glint_shapes" "$work/g2.swf" 6 -- \
  "$work/raw_deflate" "$work/g1.swf" 6 "$work/g1.z.swf"
if "$gl/glint" compile --help >/dev/null 2>&1; then
  pair W3 "$work/g3.swf" "$work/p3.swf" -- "$gl/glint" compile "$work/w3.as" -o "$work/g3.swf" -- \
    "$work/ming_compile" "$work/w3.as" "$work/p3.swf"
else
  echo "compare: W3 skipped (glint has no compile command)"
fi
if "$gl/glint" swf2xml --help >/dev/null 2>&1; then
  pair XML "$work/g1.xml" "$work/p1.xml" -- "$gl/glint" swf2xml "$work/g1.swf" "$work/g1.xml" -- \
    "$peers/bin/swfmill" swf2xml "$work/g1.swf" "$work/p1.xml"
else
  echo "compare: SWF to XML skipped (glint has no swf2xml command)"
fi

python3 - "$work/times" <<'PY'
import sys, statistics
rows = {}
for line in open(sys.argv[1]):
    name, wall, rss, size = line.split()
    w, side = name.split(":")
    rows.setdefault(w, {}).setdefault(side, []).append((float(wall), int(rss), int(size)))
print(f"{'workload':9} {'glint median (range) s':26} {'peer median (range) s':26} {'ratio':>6} {'glint MB':>9} {'peer MB':>8} {'mem ratio':>9} {'glint bytes':>12} {'peer bytes':>11}")
for w, sides in rows.items():
    g, p = sides["glint"], sides["peer"]
    gt = [r[0] for r in g]; pt = [r[0] for r in p]
    ratios = [a / b if b > 0 else float("nan") for a, b in zip(gt, pt)]
    gm = max(r[1] for r in g) / 1024; pm = max(r[1] for r in p) / 1024
    fmt = lambda t: f"{statistics.median(t):.3f} ({min(t):.3f}-{max(t):.3f})"
    print(f"{w:9} {fmt(gt):26} {fmt(pt):26} {statistics.median(ratios):6.2f} {gm:9.1f} {pm:8.1f} {gm / pm:9.2f} {g[-1][2]:12} {p[-1][2]:11}")
PY
