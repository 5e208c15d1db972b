#!/usr/bin/env bash
# SWF -> XML and XML -> SWF, glint against swfmill, on the same large movie and on the corpus.
#   bench/xml_compare.sh [GLINT] [SWFMILL] [OUT]      (RUNS=N runs per case, default 3; MB=size of the large movie)
# GLINT defaults to build/glint, SWFMILL to /tmp/glint-peers/bin/swfmill (bash /work/shared/peers/build.sh
# builds it), OUT to a temporary folder. Each line: wall seconds and peak memory (median of the runs, from
# /usr/bin/time), and the ratios swfmill / glint. The runs of the two programs alternate.
set -euo pipefail
glint=${1:-build/glint}
swfmill=${2:-/tmp/glint-peers/bin/swfmill}
out=${3:-$(mktemp -d)}
runs=${RUNS:-3}
mb=${MB:-40}
corpus=${CORPUS:-$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
mkdir -p "$out/corpus"
large="$out/large.swf"
[ -f "$large" ] || "$glint" sample --large-mb "$mb" "$large"

# The corpus files both programs read, copied flat (swfmill refuses some: those are left out for both).
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  cp "$f" "$out/corpus/$n.swf"
  if ! "$swfmill" swf2xml "$out/corpus/$n.swf" "$out/corpus/$n.m.xml" >/dev/null 2>&1 ||
     ! "$swfmill" xml2swf "$out/corpus/$n.m.xml" "$out/corpus/$n.m.swf" >/dev/null 2>&1; then
    rm -f "$out/corpus/$n".*
  fi
done < <(find "$corpus" -name '*.swf' -print0 | sort -z)
echo "corpus: $(ls "$out/corpus"/*.swf 2>/dev/null | grep -vc '\.m\.swf$') files both programs convert"

# Runs "$@" under /usr/bin/time; prints "seconds kilobytes".
measure() { /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null 2>&1; cat "$out/time"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One case: $1 name, $2 glint command, $3 swfmill command (strings run by bash -c).
compare() {
  local name=$1 g=$2 s=$3 gt=() gm=() st=() sm=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(measure bash -c "$g"); gt+=("$t"); gm+=("$m")
    read -r t m < <(measure bash -c "$s"); st+=("$t"); sm+=("$m")
  done
  local gT gM sT sM
  gT=$(printf '%s\n' "${gt[@]}" | median); gM=$(printf '%s\n' "${gm[@]}" | median)
  sT=$(printf '%s\n' "${st[@]}" | median); sM=$(printf '%s\n' "${sm[@]}" | median)
  awk -v n="$name" -v gT="$gT" -v gM="$gM" -v sT="$sT" -v sM="$sM" 'BEGIN {
    printf "%-22s glint %7.2f s %8d KB   swfmill %7.2f s %8d KB   speed x%.1f   memory %.2f of swfmill\n",
           n, gT, gM, sT, sM, (gT > 0 ? sT / gT : 0), (sM > 0 ? gM / sM : 0) }'
}

L="$large"; C="$out/corpus"
compare "large swf2xml" "'$glint' swf2xml '$L' '$out/large.g.xml'" "'$swfmill' swf2xml '$L' '$out/large.m.xml'"
compare "large xml2swf" "'$glint' xml2swf '$out/large.g.xml' '$out/large.g.swf'" "'$swfmill' xml2swf '$out/large.m.xml' '$out/large.m.swf'"
compare "corpus swf2xml" "for f in '$C'/*[0-9].swf; do '$glint' swf2xml \"\$f\" \"\${f%.swf}.g.xml\"; done" \
                         "for f in '$C'/*[0-9].swf; do '$swfmill' swf2xml \"\$f\" \"\${f%.swf}.m.xml\"; done"
compare "corpus xml2swf" "for f in '$C'/*[0-9].swf; do '$glint' xml2swf \"\${f%.swf}.g.xml\" \"\${f%.swf}.g.swf\"; done" \
                         "for f in '$C'/*[0-9].swf; do '$swfmill' xml2swf \"\${f%.swf}.m.xml\" \"\${f%.swf}.m.swf\"; done"
cmp -s "$L" "$out/large.g.swf" && echo "large movie: glint gives back the same bytes" || echo "large movie: glint's copy DIFFERS"
