#!/bin/bash
# Installs what is needed, builds, and runs every test: the C++ unit tests (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), the interface tests (Vitest), the
# end-to-end tests of the real executable, and the Windows cross-build of the commands.
# Each runner prints its own summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sh scripts/install-deps.sh

jobs=$(nproc)
status=0
step() { echo; echo "=== $*"; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# A private X server with a window manager for the unit tests that need a desktop.
display_num=$((200 + RANDOM % 400))
Xvfb ":$display_num" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display_num" ] && break; sleep 0.05; done
DISPLAY=":$display_num" openbox >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display_num"
export NO_AT_BRIDGE=1

step "Build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_TEST_BUILD=ON >/dev/null
cmake --build build -j"$jobs"

step "C++ unit tests"
scripts/with-test-session.sh ctest --test-dir build --output-on-failure -j"$jobs" || status=1

step "C++ unit tests under ASan and UBSan"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON -DCV_TEST_BUILD=ON >/dev/null
cmake --build build-sanitize -j"$jobs" --target cv_unit_tests
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  scripts/with-test-session.sh ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || status=1

step "Interface tests (Vitest)"
(cd desktop/web && npx vitest run) || status=1

step "End-to-end tests"
unset DISPLAY
CORVANE_BIN="$root/build/corvane-studio" node --test --test-concurrency=1 tests/e2e/ || status=1

step "Windows cross-build of the commands"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCV_COMMANDS_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-windows -j"$jobs" && echo "Windows cross-build: ok" || status=1

exit $status
