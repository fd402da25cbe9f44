#!/bin/bash
# Installs what is needed, builds, and runs every test: the C++ unit tests (under
# AddressSanitizer and UndefinedBehaviorSanitizer), the interface tests (Vitest), the
# end-to-end tests of the real executable, and the Windows stage (the whole app and the
# tests cross-built with mingw-w64, run under Wine). Each runner prints its own summary;
# each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

status=0
run_start=$(date +%s)
stage=""
stage_start=$run_start
end_stage() {
  [ -n "$stage" ] && echo "=== $stage: $(( $(date +%s) - stage_start )) s"
  return 0
}
step() {
  end_stage
  stage="$*"
  stage_start=$(date +%s)
  echo; echo "=== $*"
}

step "Packages"
sh scripts/install-deps.sh

jobs=$(nproc)

# The Windows libraries (wxMSW, libcurl, libsodium) are built beside the Linux stages when
# the cache outside the clone does not hold them yet (scripts/windows-libs.sh).
mkdir -p build-windows
scripts/windows-stage.sh prepare >build-windows/prepare.log 2>&1 &
windows_prepare=$!

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# A private X server with a window manager for the unit tests that need a desktop.
. scripts/private-display.sh
start_private_display
pids+=("$xvfb_pid")
openbox >/dev/null 2>&1 &
pids+=($!)
export NO_AT_BRIDGE=1

# The unit tests run once, under the sanitizers, which check everything a plain run checks
# and more; the optimised build is the one the end-to-end and Windows stages use. Building
# and running them twice cost a 2-core machine about ten minutes.
step "Build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_TEST_BUILD=ON -DCV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$jobs"

step "C++ unit tests under ASan and UBSan"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON -DCV_TEST_BUILD=ON >/dev/null
cmake --build build-sanitize -j"$jobs" --target cv_unit_tests
# Leaks fail a test. None shows today, not even inside GTK, GLib, fontconfig or libsecret,
# so nothing is suppressed; should one of those libraries start to leak, it is suppressed
# by its name in a file given through LSAN_OPTIONS=suppressions=..., never our own code.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  scripts/with-test-session.sh ctest --test-dir build-sanitize --output-on-failure -j"$jobs" || status=1

step "Interface types (tsc)"
(cd desktop/web && npx --no-install tsc --noEmit -p .) || status=1

step "Interface tests (Vitest)"
(cd desktop/web && npx --no-install vitest run) || status=1

step "End-to-end tests"
unset DISPLAY
CORVANE_BIN="$root/build/corvane-studio" node --test --test-concurrency=1 tests/e2e/ || status=1

step "Windows: cross-build, the app and the tests under Wine"
wait "$windows_prepare" || status=1
cat build-windows/prepare.log
JOBS=$jobs scripts/windows-stage.sh || status=1

end_stage
echo "=== all stages: $(( $(date +%s) - run_start )) s"
exit $status
