#!/usr/bin/env bash
# Installs what the build, the demo and the tests need on Debian 12. Quiet and quick when all is there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev zlib1g-dev libjpeg62-turbo-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core fonts-liberation2 libpugixml-dev
  libcpp-httplib-dev libcli11-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev ccache
  chromium openssl nodejs npm flex bison libpng-dev libagg-dev libharfbuzz-dev libdeflate-dev
  libxml2-utils sox lame ffmpeg time)

missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from elsewhere on the machine; only install them when the commands are absent.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The npm packages the tests use (pinned in tests/judges/package-lock.json) and the player the demo
# page serves (pinned in demo/web/package-lock.json).
for dir in tests/judges demo/web; do
  folder="$here/$dir"
  [ -f "$folder/package.json" ] || continue
  stamp="$folder/node_modules/.glint-stamp"
  if [ ! -f "$stamp" ] || [ "$folder/package-lock.json" -nt "$stamp" ]; then
    echo "setup: npm ci in $dir"
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$stamp"
  fi
done
