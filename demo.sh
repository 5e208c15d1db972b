#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo (a page on http://127.0.0.1:8080/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" build
cd "$here"
if [ -x build/glintdemo ]; then
  exec build/glintdemo "$@"
fi
build/glint sample glintdemo.swf
echo "demo: wrote $here/glintdemo.swf"
