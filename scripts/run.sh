#!/bin/sh
# Installs what is needed, builds, and starts Corvane Studio.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
exec ./build/corvane-studio
