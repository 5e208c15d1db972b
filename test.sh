#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests, the same tests under ASan+UBSan,
# the independent judges (swf-parser over every SWF the tests wrote, Ruffle for the played cases),
# and a bounded fuzzing run of the SWF reader.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
"$here/scripts/setup.sh"

# Each stage's wall time, printed at the end (also when a stage fails).
stage_names=(); stage_secs=(); stage_start=$SECONDS; stage_name=""
step() {
  if [ -n "$stage_name" ]; then stage_names+=("$stage_name"); stage_secs+=($((SECONDS - stage_start))); fi
  stage_name="$*"; stage_start=$SECONDS
  printf '\n=== %s\n' "$*"
}
report_times() {
  if [ -n "$stage_name" ]; then stage_names+=("$stage_name"); stage_secs+=($((SECONDS - stage_start))); stage_name=""; fi
  printf '\n=== stage times\n'
  for i in "${!stage_names[@]}"; do printf '%6ds  %s\n' "${stage_secs[$i]}" "${stage_names[$i]}"; done
  printf '%6ds  total\n' "$SECONDS"
}
trap report_times EXIT
jobs=$(nproc)

# The unit tests and judges run on a quick -O1 build without debug information (the sanitizer build
# below carries the debug information); benchmarks use their own optimised folder (bench/compare.sh).
step "build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1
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

# One clang build serves both the sanitizer run of the unit tests and the fuzz targets: the library is
# compiled once with ASan + UBSan (every finding fatal) and the fuzzer's coverage instrumentation.
fuzz_targets=()
for src in fuzz/*.cpp; do [ -f "$src" ] && fuzz_targets+=("$(basename "$src" .cpp)"); done
step "sanitizer build (clang, ASan + UBSan, fuzz targets)"
CXX=clang++ scripts/build.sh build-asan -DCMAKE_CXX_COMPILER=clang++ -DGLINT_SANITIZE=ON -DGLINT_FUZZ=ON -DGLINT_BENCH=OFF

step "unit tests under ASan + UBSan"
mkdir -p build-asan/swf-out
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900)

if ((${#fuzz_targets[@]})); then
  step "fuzzing the readers (bounded, ${GLINT_FUZZ_SECONDS:-60} s per target)"
  for name in "${fuzz_targets[@]}"; do
    f="build-asan/$name"
    [ -x "$f" ] || { echo "missing fuzz target $f"; exit 1; }
    corpus="build-asan/corpus-$name"; mkdir -p "$corpus"
    seeds=(); [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    log="build-asan/$name.log"
    # Any sanitizer report or crash makes the fuzzer exit non-zero; its log is shown then.
    if ! "$f" -max_total_time="${GLINT_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}" >"$log" 2>&1; then
      tail -n 60 "$log"; echo "fuzzing $name found a fault"; exit 1
    fi
    if grep -q "runtime error:" "$log"; then grep -m5 -A5 "runtime error:" "$log"; echo "fuzzing $name: undefined behaviour"; exit 1; fi
    tail -n 2 "$log"
  done
fi

step "all tests passed"
