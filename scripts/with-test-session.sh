#!/bin/sh
# Runs a command inside a throwaway desktop session: a private HOME, a private D-Bus
# session bus and an unlocked gnome-keyring (Secret Service) on it. Everything started
# here ends with the session; the temporary HOME is removed afterwards.
#   scripts/with-test-session.sh CMD [ARGS...]
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

session_home=$(mktemp -d "${TMPDIR:-/tmp}/cv-test-session.XXXXXX")
trap 'rm -rf "$session_home"' EXIT INT TERM

export HOME="$session_home"
export XDG_CONFIG_HOME="$session_home/.config"
export XDG_DATA_HOME="$session_home/.local/share"
export XDG_CACHE_HOME="$session_home/.cache"
export XDG_STATE_HOME="$session_home/.local/state"
export XDG_RUNTIME_DIR="$session_home/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No accessibility bus: GTK would otherwise try to reach one and warn.
export NO_AT_BRIDGE=1
# The keyring's password; tests that lock the keyring unlock it again with it.
export CV_TEST_KEYRING_PASSWORD="${CV_TEST_KEYRING_PASSWORD:-corvane-test}"

# The keyring starts on the new bus, then the command runs with its own exit status. The
# keyring daemon quits when the bus goes away at the end of the session.
status=0
CV_KEYRING_PASSWORD="$CV_TEST_KEYRING_PASSWORD" \
  dbus-run-session -- sh "$(dirname "$0")/keyring-on-bus.sh" "$@" || status=$?
exit "$status"
