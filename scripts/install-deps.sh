#!/bin/sh
# Installs everything the build and the tests need on Debian 12, from Debian's and npm's
# registries only. Safe to run again.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="
  build-essential cmake pkg-config git ca-certificates
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev libgtk-3-dev libegl-dev
  nlohmann-json3-dev libbrotli-dev libicu-dev libsecret-1-dev libcurl4-openssl-dev libsodium-dev
  libx11-dev libxtst-dev libpng-dev libgtest-dev

  xvfb openbox trayer xdotool x11-utils dbus gnome-keyring webkit2gtk-driver
  g++-mingw-w64-x86-64 googletest wine wine64 dpkg-dev autoconf automake libtool
"

# Node.js and npm come from Debian too, with everything else, when they are missing.
{ command -v node && command -v npm; } >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs npm"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# The interface's packages, exactly as the lock file says.
sh scripts/web-deps.sh
