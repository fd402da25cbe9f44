#!/bin/bash
# The Windows stage: cross-builds the commands' check executable, the portable unit tests
# and the tests' stand-in programs with mingw-w64, runs them under Wine in a private
# prefix, and compiles every host and shell source of the Windows build against the
# headers of Debian's wxWidgets 3.2 configured for wxMSW.
#
# Needs the Linux build first (its generated asset table). Sources and the configured
# wx tree are kept under build-windows/, so a second run skips fetching and configuring.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build-windows"
jobs=${JOBS:-4}
mkdir -p "$out"

status=0
started=$(date +%s)
part() { echo; echo "--- $* ($(( $(date +%s) - started )) s into the Windows stage)"; }

# Debian's source packages through a private deb-src list and apt state: the machine's own
# apt configuration is neither read for sources nor changed.
fetch_sources() {
  local dir="$out/deb-src"
  if ls -d "$dir"/wxwidgets3.2-*/include >/dev/null 2>&1 && ls -d "$dir"/brotli-*/c >/dev/null 2>&1; then return; fi
  rm -rf "$dir" && mkdir -p "$dir/etc/parts" "$dir/state/lists/partial" "$dir/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" > "$dir/etc/sources.list"
  local apt_opts=(-o "Dir::Etc::SourceList=$dir/etc/sources.list" -o "Dir::Etc::SourceParts=$dir/etc/parts"
                  -o "Dir::State=$dir/state" -o "Dir::Cache=$dir/cache" -o "Dir::State::status=/var/lib/dpkg/status"
                  -o "APT::Sandbox::User=root" -qq)
  apt-get "${apt_opts[@]}" update
  (cd "$dir" && apt-get "${apt_opts[@]}" source wxwidgets3.2 brotli >/dev/null)
}

# Configuring alone writes the setup.h the headers need; nothing of wx is compiled.
configure_wx() {
  local build="$out/wxmsw"
  [ -f "$build/configured" ] && return 0
  rm -rf "$build" && mkdir -p "$build"
  local src
  src=$(ls -d "$out"/deb-src/wxwidgets3.2-*/ | head -n1)
  (cd "$build" && "$src/configure" --host=x86_64-w64-mingw32 --with-msw --disable-shared \
     --without-libpng --without-libjpeg --without-libtiff --without-zlib --without-expat --disable-svg \
     >configure.log 2>&1) && touch "$build/configured"
}

# -fsyntax-only for every source of desktop/host and desktop/shell that the Windows build
# compiles, except the one that needs the WebView2 SDK's header.
check_host_sources() {
  local build="$out/wxmsw"
  local includes="$out/host-check-include"
  rm -rf "$includes" && mkdir -p "$includes"
  cp -r "$(ls -d "$out"/deb-src/brotli-*/ | head -n1)c/include/brotli" "$includes/"
  cp -r /usr/include/nlohmann "$includes/"
  local wx_flags
  wx_flags=$("$build/wx-config" --cxxflags)
  local sources
  sources=$(ls desktop/host/*.cpp desktop/host/core/*.cpp desktop/shell/*.cpp "$root/build/generated/host_bridge_script.cpp" \
            | grep -v '_linux\.cpp$' | grep -v 'edge_asset_serving_windows\.cpp$')
  # shellcheck disable=SC2086
  echo "$sources" | xargs -P "$jobs" -I{} sh -c \
    'x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wno-missing-field-initializers '"$wx_flags"' \
       -Idesktop/host -Idesktop/host/core -Idesktop/host/updater -Idesktop/commands -Idesktop/config -I'"$includes"' {} \
     && echo "compiles: {}" || { echo "FAILED: {}"; exit 1; }'
}

# `windows-stage.sh prepare` only fetches and configures, so a caller can overlap it with
# other work; the full run then finds both done.
if [ "${1:-}" = prepare ]; then
  fetch_sources
  configure_wx || { echo "configuring wxMSW failed; see $out/wxmsw/configure.log"; exit 1; }
  exit 0
fi

part "Debian sources (wxWidgets 3.2, Brotli)"
fetch_sources

part "Configuring wxMSW 3.2 (in the background)"
configure_wx &
wx_pid=$!

part "Cross-build"
asset_table="$root/build/generated/asset_table_data.cpp"
[ -f "$asset_table" ] || { echo "missing $asset_table: run the Linux build first"; exit 1; }
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCV_COMMANDS_ONLY=ON -DCV_TEST_BUILD=ON \
  -DCMAKE_BUILD_TYPE=Release -DCV_BROTLI_SOURCE_DIR="$(ls -d "$out"/deb-src/brotli-*/ | head -n1)" \
  -DCV_ASSET_TABLE_CPP="$asset_table" >/dev/null
cmake --build "$out" -j"$jobs"

part "Wine prefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/cv-wine.XXXXXX)
export WINEPREFIX
remove_prefix() { wineserver -k 2>/dev/null || true; wait_server; rm -rf "$WINEPREFIX"; }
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

part "Command tests under Wine"
CORVANE_CHECK_EXE="$out/corvane-studio-check.exe" CORVANE_STANDIN_EXE="$out/powershell-standin.exe" \
  node --test --test-concurrency=1 tests/windows/ || status=1

part "Host and shell sources against wxMSW 3.2"
if wait "$wx_pid"; then
  check_host_sources || status=1
  echo "not compiled here (needs the WebView2 SDK header WebView2.h): desktop/host/edge_asset_serving_windows.cpp"
else
  echo "configuring wxMSW failed; see $out/wxmsw/configure.log"
  status=1
fi

part "Windows stage done"
exit $status
