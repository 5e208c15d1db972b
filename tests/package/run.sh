#!/usr/bin/env bash
# The library as a package: installs a built tree into a scratch prefix; builds examples/consumer
# against it twice (find_package(Glint), then pkg-config) and runs both, their movies going to the
# judges; compiles every installed header on its own; makes the .deb and the .tar.gz and checks
# what the .deb holds. With GLINT_PACKAGE_SHARED=1 it also builds the shared library (a second
# compile of the library) and runs the consumer against it.
# Usage: tests/package/run.sh BUILD_DIR   (a configured and built tree, such as build)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: tests/package/run.sh BUILD_DIR}" && pwd)
out="$build/swf-out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/glint-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
jobs=$(nproc)
fail() { echo "package: FAILED: $*" >&2; exit 1; }
note() { printf 'package: %-48s %4ds\n' "$1" $((SECONDS - started)); started=$SECONDS; }
started=$SECONDS

# What the judges should see in a consumer's movie: the green disc, one frame.
expect='{"pixels":[{"x":50,"y":50,"rgb":[0,160,80],"tol":8},{"x":150,"y":90,"rgb":[255,255,255],"tol":8}],
"parser":[{"path":"header.frame_count","equals":1}]}'

# ---- install
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
libdir=$(dirname "$(find "$prefix" \( -name libglint.a -o -name libglint.so \) -print -quit)")
[ -d "$libdir" ] || fail "no library installed"
for f in include/glint/movie/FlashObjects.h include/glint/swf/core/SWFTools.h include/glint/swf/read/SWFStreams.h \
         bin/glint "${libdir#"$prefix"/}/cmake/Glint/GlintConfig.cmake" "${libdir#"$prefix"/}/cmake/Glint/GlintTargets.cmake" \
         "${libdir#"$prefix"/}/pkgconfig/glint.pc"; do
  [ -e "$prefix/$f" ] || fail "the install lacks $f"
done
note "installed into a scratch prefix"

# ---- the consumer, once through the CMake package and once through pkg-config
cmake -S "$src/examples/consumer" -B "$work/by-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/by-cmake.log" 2>&1 || { cat "$work/by-cmake.log"; fail "configuring the consumer"; }
cmake --build "$work/by-cmake" >>"$work/by-cmake.log" 2>&1 || { cat "$work/by-cmake.log"; fail "building the consumer"; }
"$work/by-cmake/consumer" "$out/package-consumer-cmake.swf" || fail "the consumer built with find_package"
printf '%s\n' "$expect" >"$out/package-consumer-cmake.swf.expect.json"
note "consumer built with find_package(Glint) and run"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists glint || fail "pkg-config does not find glint.pc"
# shellcheck disable=SC2046  # the flags are separate words
c++ -std=c++20 -O1 "$src/examples/consumer/consumer.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs --static glint) \
  || fail "building the consumer with pkg-config"
"$work/consumer-pc" "$out/package-consumer-pkgconfig.swf" || fail "the consumer built with pkg-config"
printf '%s\n' "$expect" >"$out/package-consumer-pkgconfig.swf.expect.json"
"$prefix/bin/glint" dump "$out/package-consumer-pkgconfig.swf" >/dev/null || fail "the installed tool cannot read the movie"
note "consumer built with pkg-config and run"

# ---- every installed header compiles on its own, with only what glint.pc gives
(cd "$prefix/include/glint" && find . -name '*.h' -o -name '*.hpp' | sed 's|^\./||' | sort) >"$work/headers.txt"
[ -s "$work/headers.txt" ] || fail "no headers installed"
cat >"$work/check-header.sh" <<CHECK
#!/bin/sh
log="$work/header-\$(echo "\$1" | tr / _).log"
printf '#include "%s"\n' "\$1" | c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only $(pkg-config --cflags glint) -x c++ - \
  >"\$log" 2>&1 || { echo "  \$1:"; head -n 20 "\$log"; exit 255; }
CHECK
chmod +x "$work/check-header.sh"
xargs -P "$jobs" -n 1 "$work/check-header.sh" <"$work/headers.txt" || fail "a header does not compile on its own"
note "$(wc -l <"$work/headers.txt") headers compile on their own"

# ---- packages
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/cpack" -maxdepth 1 -name '*.deb' -print -quit)
tgz=$(find "$work/cpack" -maxdepth 1 -name '*.tar.gz' -print -quit)
[ -n "$deb" ] && [ -n "$tgz" ] || fail "cpack made no .deb or no .tar.gz"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$build/package-deb-files.txt"
for pattern in '^\./usr/include/glint/movie/FlashObjects\.h$' '^\./usr/lib/.*libglint\.a$' '^\./usr/bin/glint$' \
               '^\./usr/lib/.*cmake/Glint/GlintConfig\.cmake$' '^\./usr/lib/.*cmake/Glint/GlintTargets\.cmake$' \
               '^\./usr/lib/.*pkgconfig/glint\.pc$'; do
  grep -Eq "$pattern" "$build/package-deb-files.txt" || fail "the .deb lacks $pattern"
done
tar tzf "$tgz" >"$work/tgz-files.txt"
grep -Eq 'include/glint/movie/FlashObjects\.h$' "$work/tgz-files.txt" || fail "the .tar.gz lacks the headers"
dpkg-deb -f "$deb" Package Version | tr '\n' ' '
echo "($(grep -c . "$build/package-deb-files.txt") entries, listed in $build/package-deb-files.txt)"
note "cpack made the .deb and the .tar.gz"

# ---- the shared library, on request
if [ "${GLINT_PACKAGE_SHARED:-0}" = 1 ]; then
  shared="$build-shared"
  cmake -S "$src" -B "$shared" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DGLINT_BENCH=OFF >/dev/null
  cmake --build "$shared" --target glint glint_tool >/dev/null
  cmake --install "$shared" --prefix "$work/shared-prefix" >/dev/null
  so=$(find "$work/shared-prefix" -name 'libglint.so.*.*' -print -quit)
  [ -n "$so" ] || fail "no versioned shared library installed"
  soname=$(readelf -d "$so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  [ -e "$(dirname "$so")/$soname" ] || fail "no link named after the SONAME $soname"
  cmake -S "$src/examples/consumer" -B "$work/by-cmake-shared" -G Ninja -DCMAKE_PREFIX_PATH="$work/shared-prefix" >/dev/null
  cmake --build "$work/by-cmake-shared" >/dev/null
  "$work/by-cmake-shared/consumer" "$out/package-consumer-shared.swf" || fail "the consumer against the shared library"
  printf '%s\n' "$expect" >"$out/package-consumer-shared.swf.expect.json"
  note "shared library ($soname) built, installed and used"
fi
echo "package: all checks passed"
