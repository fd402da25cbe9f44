#!/bin/sh
# Builds the interface and the executable into build/ (build/corvane-studio).
set -eu
cd "$(dirname "$0")/.."
# The automation switch is stated every time: CMake keeps cached options, and the test script
# builds test builds in the same folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_TEST_BUILD=OFF >/dev/null
cmake --build build -j"$(nproc)"
