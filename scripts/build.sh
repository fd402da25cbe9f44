#!/bin/sh
# Builds the interface and the executable into build/ (build/corvane-studio). The system
# packages come from scripts/install-deps.sh; the interface's npm packages are installed
# here when missing or stale, so the build never has to fetch one.
set -eu
cd "$(dirname "$0")/.."
sh scripts/web-deps.sh
# The automation switch is stated every time: CMake keeps cached options, and the test script
# builds test builds in the same folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_TEST_BUILD=OFF >/dev/null
cmake --build build -j"$(nproc)"
