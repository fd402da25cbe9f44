#!/bin/sh
# Runs a command of the demo where the app can keep its sign-in. When a Secret Service runs
# on the desktop's session bus, the command runs as it is. Otherwise, as on a bare X server,
# it runs on a private session bus with a gnome-keyring of its own, whose keyring and password
# are kept in STATE/keyring, so the next demo finds the session the app saved. (One the bus
# would only start on demand does not count: started that way, gnome-keyring has no unlocked
# keyring to save into.) The private bus and its keyring end with the command.
#   scripts/demo-session.sh STATE CMD [ARGS...]
set -eu

if [ "$#" -lt 2 ]; then
  echo "usage: $0 STATE CMD [ARGS...]" >&2
  exit 2
fi
state=$1
shift

# The bus a client here would use, without starting one (dbus-launch autolaunch).
desktop_bus() {
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS"
  elif [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then
    printf 'unix:path=%s\n' "$XDG_RUNTIME_DIR/bus"
  fi
}

desktop_has_secret_service() {
  address=$(desktop_bus)
  [ -n "$address" ] || return 1
  DBUS_SESSION_BUS_ADDRESS=$address dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true"
}

if desktop_has_secret_service; then
  exec "$@"
fi

keyring="$state/keyring"
mkdir -p "$keyring/data"
chmod 700 "$state" "$keyring"
# The keyring's own password, made once; it guards only the demo's sign-in.
if [ ! -s "$keyring/password" ]; then
  (umask 077 && od -An -tx1 -N24 /dev/urandom | tr -d ' \n' >"$keyring/password")
fi
echo "demo: no Secret Service on this desktop; the app keeps its sign-in in a keyring of its own in $keyring" >&2

# The daemon's control socket goes in a folder of its own, away from any keyring the user runs.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/cv-demo-keyring.XXXXXX")
trap 'rm -rf "$runtime"' EXIT INT TERM
status=0
CV_KEYRING_PASSWORD=$(cat "$keyring/password") CV_KEYRING_DATA="$keyring/data" CV_KEYRING_RUNTIME="$runtime" \
  dbus-run-session -- sh "$(dirname "$0")/keyring-on-bus.sh" "$@" || status=$?
exit "$status"
