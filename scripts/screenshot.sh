#!/usr/bin/env bash
# Starts the program on the demo databases under a virtual X server and keeps a
# picture of what a user sees: docs/principal.png (and docs/geracao.png after
# pressing "GERAR SIOPE").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
demo=${DEMO_DIR:-$build/demo}

[ -f "$demo/ZEDO.INI" ] || "$build/db/siope-dbbuilder" --out "$demo" >/dev/null
cp "$build/src/app/DUDEV_AZUV8" "$demo/DUDEV_AZUV8"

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

# A whole run in the generation window: "GERAR SIOPE" in the group bar, the output
# path, "Gerar Arquivos", "Não" to both report questions, then the final message.
if command -v xdotool >/dev/null; then
    export DISPLAY=$display
    xdotool mousemove 64 140 click 1
    sleep 2
    xdotool mousemove 600 168 click 1 key ctrl+a type "$demo/SIOPE.csv"
    xdotool mousemove 1200 757 click 1
    sleep 8
    xdotool key Escape
    sleep 4
    xdotool key Escape
    sleep 2
    import -window root "$root/docs/geracao.png"
    echo "$root/docs/geracao.png"
fi
