#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo exercise databases and starts
# the program on them with the launch word and the current user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
demo=${DEMO_DIR:-$build/demo}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# The program reads ZEDO.INI from its own folder, as the suite installs it.
if [ ! -f "$demo/ZEDO.INI" ] || [ "${REBUILD_DEMO:-0}" = 1 ]; then
    rm -rf "$demo"
    "$build/db/siope-dbbuilder" --out "$demo"
fi
cp "$build/src/app/DUDEV_AZUV8" "$demo/DUDEV_AZUV8"
cd "$demo"
# Values follow the regional settings; the demo municipality is Brazilian.
export LANG=${SIOPE_LANG:-pt_BR.UTF-8}
exec "$demo/DUDEV_AZUV8" qv "${USER:-$(id -un)}"
