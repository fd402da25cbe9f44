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
# Sourced, `windows_libs_prepare JOBS` sets WX_CONFIG (the built wx tree's wx-config), MINGW_PREFIX
# (libcurl and libsodium with their pkg-config files) and BROTLI_SRC (the Brotli source
# tree, compiled by the project's CMake). Run on its own, it prints the CMake options.

cache="${CORVANE_WINDOWS_CACHE:-/var/cache/corvane-windows}"
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/corvane-windows"
fi
cross_cc=x86_64-w64-mingw32-gcc-posix
cross_cxx=x86_64-w64-mingw32-g++-posix

# Debian's dfsg wx tree has no bundled image or XML libraries; the app needs none of them.
# No STC (the app has no editor control), so wx-config asks for no Scintilla either.
wx_options=(--host=x86_64-w64-mingw32 --with-msw --disable-shared --without-libpng --without-libjpeg
            --without-libtiff --without-zlib --without-expat --without-opengl --disable-svg --disable-stc
            --disable-mediactrl)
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
  (cd "$dir" && "$src/configure" "${wx_options[@]}" CC="$cross_cc" CXX="$cross_cxx" >configure.log 2>&1) \
    || { tail -n 30 "$dir/configure.log"; return 1; }
  lib_part "wxMSW configured"
  local libs=() name
  for name in wxregexu wx_baseu wx_mswu_core wx_mswu_webview; do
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

  local wx_dir="$cache/wxmsw-${wx_version}-$(recipe_key "${wx_options[@]}")"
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
  echo "-DCV_WX_CONFIG=$WX_CONFIG -DCV_MINGW_PREFIX=$MINGW_PREFIX -DCV_BROTLI_SOURCE_DIR=$BROTLI_SRC"
fi
