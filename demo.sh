#!/usr/bin/env bash
# Installs what is missing, builds, writes glintdemo.swf with the default inputs, and starts the
# demo page on http://127.0.0.1:8080/ (pass --port N for another port). Each "Make" on the page
# builds a new movie and saves it as glintdemo.swf in this folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" build -- glintdemo
cd "$here"
build/glintdemo --once
echo "demo: wrote $here/glintdemo.swf"
exec build/glintdemo "$@"
