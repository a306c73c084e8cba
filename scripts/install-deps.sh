#!/usr/bin/env bash
# Installs, from Debian, everything the program, its tests and its demo need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++
    qt6-base-dev
    # Qt's own Firebird driver: only the test that compares ours with it uses it
    libqt6sql6-ibase
    firebird3.0-server-core firebird3.0-utils firebird-dev
    xvfb imagemagick poppler-utils fonts-dejavu-core fonts-dejavu-extra
    # the faces the windows name: Tahoma from wine, Arial's metrics from Liberation
    fonts-wine fonts-liberation
    # Qt's own dialogs and buttons in the user's language
    qt6-translations-l10n
    # a window manager, for the stacking test and the screenshots
    openbox x11-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q --no-install-recommends install "${missing[@]}"
fi
