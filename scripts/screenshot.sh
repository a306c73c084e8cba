#!/usr/bin/env bash
# Starts the program on the demo databases under a virtual X server and keeps a
# picture of what a user sees: docs/principal.png (and docs/geracao.png after
# pressing "GERAR SIOPE").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
demo=${DEMO_DIR:-$build/demo}

[ -f "$demo/ZEDO.INI" ] || "$build/db/siope-dbbuilder" --out "$demo" >/dev/null
cp "$build/src/DUDEV_AZUV8" "$demo/DUDEV_AZUV8"

display=:97
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$prog" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
(cd "$demo" && LANG=pt_BR.UTF-8 DISPLAY=$display QT_QPA_PLATFORM=xcb "$demo/DUDEV_AZUV8" qv "${USER:-$(id -un)}" >/dev/null 2>&1) &
prog=$!
sleep 4
mkdir -p "$root/docs"
DISPLAY=$display import -window root "$root/docs/principal.png"
echo "$root/docs/principal.png"

# The generation window: "GERAR SIOPE" sits in the group bar at the left.
if command -v xdotool >/dev/null; then
    DISPLAY=$display xdotool mousemove 64 120 click 1
    sleep 2
    DISPLAY=$display import -window root "$root/docs/geracao.png"
    echo "$root/docs/geracao.png"
fi
