#!/usr/bin/env bash
# Configures and builds one build folder. Usage: scripts/build.sh DIR [extra cmake args...] [-- targets...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake_args=(); targets=()
while (($#)); do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 CCACHE_COMPRESS=1
if [ ! -f "$here/$dir/build.ninja" ]; then
  cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >/dev/null
fi
cmake --build "$here/$dir" ${targets:+--target "${targets[@]}"} -- -j"$(nproc)"
