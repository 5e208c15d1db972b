#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests, the same tests under ASan+UBSan,
# the independent judges (swf-parser over every SWF the tests wrote, Ruffle for the played cases),
# and a bounded fuzzing run of the SWF reader.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
"$here/scripts/setup.sh"

step() { printf '\n=== %s\n' "$*"; }
jobs=$(nproc)

step "build"
scripts/build.sh build
rm -rf build/swf-out && mkdir -p build/swf-out

step "unit tests"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

step "judges: self-test, then swf-parser and Ruffle over build/swf-out"
node tests/judges/judge.mjs --self-test
node tests/judges/judge.mjs build/swf-out

if [ -f tests/judges/demo-page.test.mjs ] && [ -x build/glintdemo ]; then
  step "demo page in the browser"
  node tests/judges/demo-page.test.mjs build/glintdemo
fi

step "sanitizer build (ASan + UBSan)"
scripts/build.sh build-asan -DGLINT_SANITIZE=ON -DGLINT_BENCH=OFF
mkdir -p build-asan/swf-out
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900)

if ls fuzz/*.cpp >/dev/null 2>&1; then
  step "fuzzing the readers (bounded)"
  fuzz_targets=()
  for src in fuzz/*.cpp; do fuzz_targets+=("$(basename "$src" .cpp)"); done
  CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DGLINT_FUZZ=ON -DGLINT_BENCH=OFF \
    -- "${fuzz_targets[@]}"
  for f in build-fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="build-fuzz/corpus-$name"; mkdir -p "$corpus"
    seeds=(); [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    "$f" -max_total_time="${GLINT_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
  done
fi

step "all tests passed"
