#!/usr/bin/env bash
# Runs a program on a virtual X server of its own with a window manager (openbox),
# as a user's desktop stacks and decorates windows (the stacking test, the
# screenshots):  com-gerenciador.sh PROGRAM [ARGS...]
# The screen is 1280x800 unless TELA gives another size (TELA=1366x768).
set -euo pipefail

fd_file=$(mktemp)
exec 3>"$fd_file"
Xvfb -displayfd 3 -screen 0 "${TELA:-1280x800}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
trap 'kill $wm "$xvfb" 2>/dev/null || true; rm -f "$fd_file"' EXIT
for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$fd_file" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fd_file")"

# The window manager is up once it has claimed the screen. On a loaded machine it may
# take a while, or give up at its first try: it is started once more.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _try in 1 2; do
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 300); do
        wm_up && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
    wm_up && break
done
wm_up || { echo "openbox did not start" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
