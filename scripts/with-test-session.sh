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

# The inner shell starts the keyring on the new bus, then runs the command with its own
# exit status. The keyring daemon quits when the bus goes away at the end of the session.
status=0
# --daemonize can return before the daemon owns its bus name; a client that came first
# would have the bus start a second, locked keyring, so wait for the name.
dbus-run-session -- sh -c '
  printf %s "$CV_TEST_KEYRING_PASSWORD" |
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null || exit 125
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "with-test-session: the keyring did not appear on the bus" >&2
      exit 125
    fi
    sleep 0.05
  done
  exec "$@"
' cv-test-session "$@" || status=$?
exit "$status"
