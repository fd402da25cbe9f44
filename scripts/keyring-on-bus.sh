#!/bin/sh
# Run on a session bus that has no Secret Service yet: starts gnome-keyring there, unlocked
# with the password in CV_KEYRING_PASSWORD, waits until it owns its bus name, then runs the
# command in its place. The daemon quits when the bus goes away.
#   dbus-run-session -- sh scripts/keyring-on-bus.sh CMD [ARGS...]
# The keyrings live in the daemon's XDG_DATA_HOME, or in CV_KEYRING_DATA when set (a login
# keyring that does not exist yet is made with the password); its control socket goes in
# XDG_RUNTIME_DIR, or in CV_KEYRING_RUNTIME when set. Those two apply to the daemon only.
set -eu

(
  [ -z "${CV_KEYRING_DATA:-}" ] || export XDG_DATA_HOME="$CV_KEYRING_DATA"
  [ -z "${CV_KEYRING_RUNTIME:-}" ] || export XDG_RUNTIME_DIR="$CV_KEYRING_RUNTIME"
  printf %s "${CV_KEYRING_PASSWORD:?}" |
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
) || exit 125
# --daemonize can return before the daemon owns its bus name; a client that came first
# would have the bus start a second, locked keyring.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "keyring-on-bus: the keyring did not appear on the bus" >&2
    exit 125
  fi
  sleep 0.05
done
unset CV_KEYRING_PASSWORD CV_KEYRING_DATA CV_KEYRING_RUNTIME
exec "$@"
