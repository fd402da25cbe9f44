#!/bin/bash
# The Windows libraries the app links, cross-built with
# mingw-w64 (the POSIX-threads compiler the project uses) from Debian's source packages:
# wxMSW 3.2 (only the base, core and web view libraries and the regex library they need),
# libcurl with Schannel, and libsodium, all static.
#
# They are kept outside the clone, in CORVANE_WINDOWS_CACHE (default
# /var/cache/corvane-windows), one folder per library keyed by its source version and the
# recipe below, so a later run on the same machine (another clone too) reuses them. A
# folder counts once its build is complete; a lock keeps two runs from building the same
# thing at once.
#
# Microsoft's WebView2 SDK (the NuGet package Microsoft.Web.WebView2, one pinned version) is
# restored with `dotnet` into the same cache and checked against the SHA-512 below; wxMSW is
# then built with its Edge backend. Without `dotnet` or the registry, everything is built
# without the SDK (wx without Edge, the app without WebView2 file serving).
#
# Sourced, `windows_libs_prepare JOBS` sets WX_CONFIG (the built wx tree's wx-config), MINGW_PREFIX
# (libcurl and libsodium with their pkg-config files), BROTLI_SRC (the Brotli source
# tree, compiled by the project's CMake) and WEBVIEW2_SDK (the SDK's build/native folder, empty
# without it). Run on its own, it prints the CMake options.

cache="${CORVANE_WINDOWS_CACHE:-/var/cache/corvane-windows}"
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvane-windows"
fi
libs_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cross_cc=x86_64-w64-mingw32-gcc-posix
cross_cxx=x86_64-w64-mingw32-g++-posix

# Debian's dfsg wx tree has no bundled image or XML libraries; the app needs none of them.
# No STC (the app has no editor control), so wx-config asks for no Scintilla either.
wx_options=(--host=x86_64-w64-mingw32 --with-msw --disable-shared --without-libpng --without-libjpeg
            --without-libtiff --without-zlib --without-expat --without-opengl --disable-svg --disable-stc
            --disable-mediactrl)
# The WebView2 SDK: the package's SHA-512 as NuGet records it (Base64), checked after every
# restore. A new version needs its hash here too.
webview2_version=1.0.4314.35
webview2_sha512=cOaiVqP3BmQHMnxGpZzANM22tUXgycrisyJHjIGNzIaMsm8iXj7Kx+ceYg+RbYwJtzT009qfcFTocvVLY+ekMw==
# WebView2.h spells its include "EventToken.h"; mingw-w64 has only eventtoken.h.
eventtoken_shim="$libs_root/cmake/mingw-include/EventToken.h"
# Only what the updater's HTTPS requests use: http(s) through Schannel, nothing else.
curl_options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static --with-schannel --without-openssl
              --without-zlib --without-brotli --without-zstd --without-libpsl --without-libidn2 --without-nghttp2
              --without-librtmp --without-libssh2 --disable-ldap --disable-ldaps --disable-rtsp --disable-dict
              --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smtp --disable-gopher
              --disable-mqtt --disable-smb --disable-ftp --disable-file --disable-manual --disable-ntlm
              --disable-ntlm-wb --disable-kerberos-auth --disable-negotiate-auth --disable-aws --disable-doh
              --disable-netrc --disable-alt-svc --disable-hsts --disable-cookies --disable-mime --disable-form-api)
# Signature checks and Base64 only: the minimal build has both.
sodium_options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-minimal --disable-pie)

# Each step says when it ended and the processor time spent so far, which tells what the
# build costs on a machine with fewer or idler cores than this one.
lib_started=0
# The finished child processes' user and system time of the shell that sourced this ($$).
children_cpu() { awk -v tck="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / tck }' "/proc/$$/stat"; }
lib_part() { echo "--- $* ($(( $(date +%s) - lib_started )) s into the libraries, $(children_cpu) s of processor time)"; }

# The private apt state for Debian's source packages: the machine's own apt configuration
# is neither read for sources nor changed. Refreshed every run (cheap when nothing changed),
# so a new Debian revision of a source gets a new cache key.
apt_opts=()
sources_index() {
  local dir="$cache/apt"
  mkdir -p "$dir/etc/parts" "$dir/state/lists/partial" "$dir/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    > "$dir/etc/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$dir/etc/sources.list" -o "Dir::Etc::SourceParts=$dir/etc/parts"
            -o "Dir::State=$dir/state" -o "Dir::Cache=$dir/cache" -o "Dir::State::status=/var/lib/dpkg/status"
            -o "APT::Sandbox::User=root" -qq)
  apt-get "${apt_opts[@]}" update
}

source_version() {
  apt-cache "${apt_opts[@]}" showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1
}

# Unpacks a source package (with Debian's patches) into the cache once; prints its folder.
source_tree() {
  local name=$1 version=$2
  local dir="$cache/src/${name}_${version}"
  if [ ! -d "$dir" ]; then
    local tmp
    tmp=$(mktemp -d "$cache/src/.fetch.XXXXXX")
    (cd "$tmp" && apt-get "${apt_opts[@]}" source "$name=$version" >/dev/null)
    mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)" "$dir"
    rm -rf "$tmp"
  fi
  echo "$dir"
}

# Restores the pinned WebView2 SDK into the cache; sets WEBVIEW2_SDK to its build/native
# folder, or leaves it empty (with one line saying why) where dotnet or NuGet is not at hand.
# A package whose hash is not the pinned one is an error, never used.
webview2_restore() {
  WEBVIEW2_SDK=""
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "WebView2 SDK: no dotnet here, building without it (no Edge web view)"
    return 0
  fi
  local work="$cache/webview2-restore" packages="$cache/nuget"
  mkdir -p "$work"
  cp "$libs_root/scripts/webview2-sdk.csproj" "$work/"
  if ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
       dotnet restore "$work/webview2-sdk.csproj" -p:WebView2Version="$webview2_version" \
       --packages "$packages" >"$work/restore.log" 2>&1; then
    echo "WebView2 SDK: restoring Microsoft.Web.WebView2 $webview2_version failed ($(grep -m1 -o 'error [A-Z0-9]*:.*' "$work/restore.log" || echo 'see restore.log')), building without it"
    return 0
  fi
  local dir="$packages/microsoft.web.webview2/$webview2_version"
  local nupkg="$dir/microsoft.web.webview2.$webview2_version.nupkg" recorded actual
  recorded=$(cat "$dir/microsoft.web.webview2.$webview2_version.nupkg.sha512" 2>/dev/null || true)
  actual=$(openssl dgst -sha512 -binary "$nupkg" | base64 -w0)
  if [ "$recorded" != "$webview2_sha512" ] || [ "$actual" != "$webview2_sha512" ]; then
    echo "WebView2 SDK: Microsoft.Web.WebView2 $webview2_version has SHA-512 $actual, not the pinned $webview2_sha512"
    return 1
  fi
  WEBVIEW2_SDK="$dir/build/native"
  echo "WebView2 SDK: Microsoft.Web.WebView2 $webview2_version (SHA-512 checked) in $WEBVIEW2_SDK"
}

recipe_key() { printf '%s\n' "$@" "$("$cross_cxx" --version | head -n1)" | sha256sum | cut -c1-12; }

# Removes the other builds of one library once a new one is complete.
drop_stale() {
  local prefix=$1 keep=$2
  find "$cache" -mindepth 1 -maxdepth 1 -name "$prefix*" ! -name "$(basename "$keep")" -exec rm -rf {} +
}

# Each build happens in its final folder (wx-config and the pkg-config files name it);
# the `complete` mark is written last, and a folder without it is built again.
build_wx() {
  local src=$1 dir=$2 jobs=$3
  rm -rf "$dir" && mkdir -p "$dir"
  local edge=()
  if [ -n "$WEBVIEW2_SDK" ]; then
    # The shim is copied into the tree, so the build never names the clone it came from.
    mkdir -p "$dir/mingw-include" && cp "$eventtoken_shim" "$dir/mingw-include/"
    edge=(--enable-webviewedge "CPPFLAGS=-I$WEBVIEW2_SDK/include -I$dir/mingw-include")
  fi
  (cd "$dir" && "$src/configure" "${wx_options[@]}" "${edge[@]}" CC="$cross_cc" CXX="$cross_cxx" >configure.log 2>&1) \
    || { tail -n 30 "$dir/configure.log"; return 1; }
  lib_part "wxMSW configured"
  local libs=() name
  # The web view library first: its Edge backend is the part most likely to fail.
  for name in wx_mswu_webview wxregexu wx_baseu wx_mswu_core; do
    libs+=("$dir/lib/lib$name-3.2-x86_64-w64-mingw32.a")
  done
  make -C "$dir" -j"$jobs" "${libs[@]}" >"$dir/make.log" 2>&1 || { tail -n 30 "$dir/make.log"; return 1; }
  # The tree is used in place through its wx-config; the objects are no longer needed.
  find "$dir" -maxdepth 1 -name '*.o' -delete
  touch "$dir/complete"
}

build_curl_sodium() {
  local curl_src=$1 sodium_src=$2 dir=$3 jobs=$4
  rm -rf "$dir" && mkdir -p "$dir/curl" "$dir/sodium"
  local prefix="$dir/prefix"
  (cd "$dir/curl" && "$curl_src/configure" "${curl_options[@]}" --prefix="$prefix" CC="$cross_cc" >configure.log 2>&1 \
     && make -C lib -j"$jobs" >make.log 2>&1 \
     && make -C lib install >>make.log 2>&1 && make -C include install >>make.log 2>&1 \
     && install -D -m 644 libcurl.pc "$prefix/lib/pkgconfig/libcurl.pc") \
    || { tail -n 30 "$dir"/curl/*.log; return 1; }
  lib_part "libcurl built"
  # Debian's libsodium source has no generated configure script.
  cp -r "$sodium_src/." "$dir/sodium/"
  (cd "$dir/sodium" && autoreconf -fi >autoreconf.log 2>&1 \
     && ./configure "${sodium_options[@]}" --prefix="$prefix" CC="$cross_cc" >configure.log 2>&1 \
     && make -j"$jobs" >make.log 2>&1 && make install >>make.log 2>&1) \
    || { tail -n 30 "$dir"/sodium/*.log; return 1; }
  lib_part "libsodium built"
  rm -rf "$dir/curl" "$dir/sodium"
  touch "$dir/complete"
}

windows_libs_prepare() {
  local jobs=${1:-4}
  lib_started=$(date +%s)
  mkdir -p "$cache/src"
  exec {lock}>"$cache/lock"
  flock "$lock"
  sources_index
  local wx_version curl_version sodium_version brotli_version
  wx_version=$(source_version wxwidgets3.2)
  curl_version=$(source_version curl)
  sodium_version=$(source_version libsodium)
  brotli_version=$(source_version brotli)
  echo "Debian sources: wxwidgets3.2 $wx_version, curl $curl_version, libsodium $sodium_version, brotli $brotli_version"

  local wx_src curl_src sodium_src
  wx_src=$(source_tree wxwidgets3.2 "$wx_version")
  curl_src=$(source_tree curl "$curl_version")
  sodium_src=$(source_tree libsodium "$sodium_version")
  BROTLI_SRC=$(source_tree brotli "$brotli_version")
  lib_part "sources at hand"
  webview2_restore || { flock -u "$lock"; return 1; }

  # The SDK's version and the shim are part of the recipe; their paths are not, so every
  # clone on the machine shares one build.
  local wx_recipe=("${wx_options[@]}")
  [ -z "$WEBVIEW2_SDK" ] || wx_recipe+=(--enable-webviewedge "webview2 $webview2_version" "$(sha256sum <"$eventtoken_shim")")
  local wx_dir="$cache/wxmsw-${wx_version}-$(recipe_key "${wx_recipe[@]}")"
  if [ -f "$wx_dir/complete" ]; then
    echo "wxMSW: cached in $wx_dir"
  else
    build_wx "$wx_src" "$wx_dir" "$jobs" || { flock -u "$lock"; return 1; }
    drop_stale wxmsw- "$wx_dir"
    lib_part "wxMSW built"
  fi
  local libs_dir="$cache/curl-sodium-${curl_version}-${sodium_version}-$(recipe_key "${curl_options[@]}" "${sodium_options[@]}")"
  if [ -f "$libs_dir/complete" ]; then
    echo "libcurl, libsodium: cached in $libs_dir"
  else
    build_curl_sodium "$curl_src" "$sodium_src" "$libs_dir" "$jobs" || { flock -u "$lock"; return 1; }
    drop_stale curl-sodium- "$libs_dir"
  fi
  flock -u "$lock"
  WX_CONFIG="$wx_dir/wx-config"
  MINGW_PREFIX="$libs_dir/prefix"
  lib_part "libraries ready"
}

# Run on its own, it builds (or finds) the libraries and prints the CMake options that use
# them (see docs/windows.md).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  windows_libs_prepare "${JOBS:-4}" >&2
  echo "-DCV_WX_CONFIG=$WX_CONFIG -DCV_MINGW_PREFIX=$MINGW_PREFIX -DCV_BROTLI_SOURCE_DIR=$BROTLI_SRC${WEBVIEW2_SDK:+ -DCV_WEBVIEW2_SDK_DIR=$WEBVIEW2_SDK}"
fi
