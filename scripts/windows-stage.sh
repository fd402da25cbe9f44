#!/bin/bash
# The Windows stage: cross-builds the whole Windows app with mingw-w64 (wxMSW, libcurl and
# libsodium built from Debian's sources and cached outside the clone, see
# scripts/windows-libs.sh), the commands' check executable, the portable unit tests, the
# update driver and the tests' stand-in programs, and runs them under Wine in a private
# prefix on a private X server.
#
# Needs the Linux build first (its generated asset table). `windows-stage.sh prepare` only
# fetches and builds the libraries, so a caller can overlap that with other work; the full
# run then finds them in the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build-windows"
jobs=${JOBS:-4}
mkdir -p "$out"

status=0
started=$(date +%s)
part_name=""
part_started=$started
part() {
  local now
  now=$(date +%s)
  [ -n "$part_name" ] && echo "--- $part_name: $(( now - part_started )) s"
  part_name="$*"
  part_started=$now
  echo; echo "--- $* ($(( now - started )) s into the Windows stage)"
}

# shellcheck source=scripts/windows-libs.sh
source "$root/scripts/windows-libs.sh"

if [ "${1:-}" = prepare ]; then
  windows_libs_prepare "$jobs"
  exit 0
fi

part "Libraries for Windows (Debian sources, cached in $cache)"
windows_libs_prepare "$jobs"

part "Cross-build"
asset_table="$root/build/generated/asset_table_data.cpp"
[ -f "$asset_table" ] || { echo "missing $asset_table: run the Linux build first"; exit 1; }
cross_options=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCV_BROTLI_SOURCE_DIR="$BROTLI_SRC"
               -DCV_ASSET_TABLE_CPP="$asset_table" -DCV_WX_CONFIG="$WX_CONFIG" -DCV_MINGW_PREFIX="$MINGW_PREFIX"
               -DCV_WEBVIEW2_SDK_DIR="$WEBVIEW2_SDK")
cmake -S . -B "$out" "${cross_options[@]}" -DCV_TEST_BUILD=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$jobs"
if [ -n "$WEBVIEW2_SDK" ]; then
  echo "built with the WebView2 SDK $webview2_version: WebView2Loader.dll beside corvane-studio.exe"
else
  echo "built without the WebView2 SDK: no Edge web view, no WebView2 file serving"
fi

part "The app as a user gets it"
# A release build (no test hooks), in a folder that is copied to a Windows machine as it
# is: the program, the WebView2 loader and the loader's licence notice.
release="$root/build-windows-release"
cmake -S . -B "$release" "${cross_options[@]}" -DCV_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$release" -j"$jobs" --target corvane-studio
package="$out/Corvane Studio"
rm -rf "$package" && mkdir -p "$package"
cp "$release/corvane-studio.exe" "$package/"
[ -z "$WEBVIEW2_SDK" ] || cp "$release/WebView2Loader.dll" "$release/WebView2Loader-LICENSE.txt" "$package/"
echo "ready to copy to Windows: $package"
ls -l "$package"

part "Wine prefix and X server"
# The app opens windows: a private X server, gone with the stage.
. scripts/private-display.sh
start_private_display
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/cv-wine.XXXXXX)
export WINEPREFIX
remove_prefix() { wineserver -k 2>/dev/null || true; wait_server; rm -rf "$WINEPREFIX"; kill "$xvfb_pid" 2>/dev/null || true; }
wait_server() { wineserver -w 2>/dev/null || true; }
trap remove_prefix EXIT
# One server for the whole stage, so no run waits for one to start or keeps our output
# open while it lingers.
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -u >/dev/null 2>&1
wine winecfg -v win10 >/dev/null 2>&1
# Wine's own powershell.exe is a stub; the stand-in records what it is given.
cp "$out/powershell-standin.exe" "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"

part "Unit tests under Wine"
wine "$out/cv_unit_tests.exe" || status=1

part "The commands, the app and the updater under Wine"
CORVANE_CHECK_EXE="$out/corvane-studio-check.exe" CORVANE_STANDIN_EXE="$out/powershell-standin.exe" \
CORVANE_APP_EXE="$out/corvane-studio.exe" CORVANE_APP_PACKAGE="$package" \
  node --test --test-concurrency=1 tests/windows/ || status=1

part "Windows stage done"
echo "=== Windows stage: $(( $(date +%s) - started )) s"
exit $status
