#!/usr/bin/env bash
# Pictures of every window of the program, as a user sees them: the demo databases,
# a virtual X server with a window manager (openbox), Brazilian Portuguese. The walk
# through the windows is build/tools/telas/siope-telas; the pictures go to docs/.
# A small screen or a scaled desktop: TELA=1366x768 (the screen's size, 1280x800 unless
# given) and ESCALA=150 (the desktop's scale in per cent), with OUT_DIR for the pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
demo=${DEMO_DIR:-$build/demo}
out=${OUT_DIR:-$root/docs}

[ -f "$demo/ZEDO.INI" ] || "$build/db/siope-dbbuilder" --out "$demo" >/dev/null
# The program file beside the databases, as the suite installs it: its date is in the caption.
cp "$build/src/app/DUDEV_AZUV8" "$demo/DUDEV_AZUV8"
mkdir -p "$out"

if [ -n "${ESCALA:-}" ]; then
    QT_SCALE_FACTOR=$(awk -v e="$ESCALA" 'BEGIN { print e / 100 }')
    export QT_SCALE_FACTOR
fi

cd "$demo"
LANG=pt_BR.UTF-8 LANGUAGE=pt_BR "$root/scripts/com-gerenciador.sh" "$build/tools/telas/siope-telas" "$demo" "$out"
