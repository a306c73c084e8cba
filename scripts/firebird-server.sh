#!/usr/bin/env bash
# Firebird server on 127.0.0.1 for the tests of the "host:path" form.
#   firebird-server.sh start ENVFILE   installs and starts the server when needed and writes
#                                      the variables the tests read into ENVFILE
#   firebird-server.sh stop ENVFILE    stops the server only when "start" started it
# The SYSDBA password and the suite's database user are settings of the tests:
# SIOPE_FB_SYSDBA_PASSWORD, SIOPE_DB_USER and SIOPE_DB_PASSWORD (defaults below).
set -euo pipefail

cmd=${1:-}
envfile=${2:-/dev/null}
sysdba_pw=${SIOPE_FB_SYSDBA_PASSWORD:-masterkey}
db_user=${SIOPE_DB_USER:-ATYOJTR4}
db_pw=${SIOPE_DB_PASSWORD:-tulv}
init=/etc/init.d/firebird3.0
pidfile=/var/run/firebird3.0/firebird.pid
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

running() {
    [ -f "$pidfile" ] && $SUDO kill -0 "$(cat "$pidfile")" 2>/dev/null
}

listening() {
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

case "$cmd" in
start)
    installed=0
    if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed"; then
        installed=1
        echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $sysdba_pw" | $SUDO debconf-set-selections
        $SUDO apt-get update -q >/dev/null
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q --no-install-recommends install firebird3.0-server >/dev/null
    fi
    started=0
    users="create or alter user SYSDBA password '$sysdba_pw' using plugin Srp;
create or alter user $db_user password '$db_pw' using plugin Srp;"
    if ! listening; then
        # With the server stopped the users are written straight into the security database.
        echo "$users" | $SUDO isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null
        $SUDO "$init" start >/dev/null
        for _ in $(seq 1 50); do listening && break; sleep 0.2; done
        listening || { echo "firebird-server: the server did not start" >&2; exit 1; }
        started=1
    else
        # A server that was already running: the users go in through a scratch database.
        scratch=/var/lib/firebird/3.0/data/siope_users_$$.fdb
        echo "create database '127.0.0.1:$scratch' user 'SYSDBA' password '$sysdba_pw'; $users commit; drop database;" |
            isql-fb -q >/dev/null || { echo "firebird-server: cannot create the test user on the running server" >&2; exit 1; }
    fi
    # A server that our own install brought up counts as started by us.
    [ "$installed" = 1 ] && started=1
    {
        echo "export SIOPE_FB_SERVER=127.0.0.1"
        echo "export SIOPE_FB_STARTED=$started"
    } >"$envfile"
    ;;
stop)
    if [ -f "$envfile" ] && grep -q 'SIOPE_FB_STARTED=1' "$envfile"; then
        $SUDO "$init" stop >/dev/null || true
    fi
    ;;
*)
    echo "usage: $0 start|stop ENVFILE" >&2
    exit 2
    ;;
esac
