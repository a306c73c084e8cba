#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# The test of the "host:path" form needs a Firebird server on 127.0.0.1; the script
# installs and starts it and stops it again only when it was the one that started it.
server_env=$(mktemp)
trap 'rm -f "$server_env"' EXIT
if "$root/scripts/firebird-server.sh" start "$server_env"; then
    # shellcheck disable=SC1090
    . "$server_env"
    trap '"$root/scripts/firebird-server.sh" stop "$server_env"; rm -f "$server_env"' EXIT
fi

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
