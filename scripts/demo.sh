#!/bin/sh
# Tries the app by hand against the local stand-in service: installs what is needed, builds,
# starts the service on a fixed loopback port (every sign-in code approved at once) and the
# app, and prints the address to type into the sign-in card's server field. The service stops
# with the app.
#
# The service keeps its signed-in devices in the demo's state folder, and the port of the last
# run is used again, so a restarted demo finds the address the app stored and stays signed in.
# When that port is taken, a free one is used and printed (sign in again with it). The app
# keeps its sign-in in the desktop's Secret Service; a desktop without one (a bare X server)
# gets a private session bus and a keyring kept in the state folder (scripts/demo-session.sh).
set -eu
cd "$(dirname "$0")/.."
state="${XDG_STATE_HOME:-$HOME/.local/state}/corvane-studio-demo"
mkdir -p "$state"
chmod 700 "$state"
port=8787
if [ -f "$state/port" ]; then
  saved=$(cat "$state/port")
  case "$saved" in '' | *[!0-9]*) ;; *) port=$saved ;; esac
fi

sh scripts/install-deps.sh
sh scripts/build.sh

log=$(mktemp)
node tests/fake-service --port "$port" --or-free-port --auto-approve --sessions "$state/service-sessions.json" >"$log" &
service=$!
trap 'kill "$service" 2>/dev/null; rm -f "$log"' EXIT INT TERM
tries=0
until grep -q '^http://127\.0\.0\.1:' "$log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$service" 2>/dev/null; then
    echo "demo: the stand-in service did not start" >&2
    exit 1
  fi
  sleep 0.1
done
address=$(head -n 1 "$log")
used=${address##*:}
if [ "$used" != "$port" ]; then
  echo "demo: port $port is taken; the stand-in service uses port $used this time." >&2
  echo "demo: if the app was signed in to http://127.0.0.1:$port, sign out and sign in again with the address below." >&2
fi
echo "$used" >"$state/port"
echo "Stand-in service: $address"
echo "Type this into the sign-in card's server field: $address"
echo "(Sign-in codes are approved at once; its page is $address/device?code=...)"
echo "(The stand-in's signed-in devices are kept in $state)"
sh scripts/demo-session.sh "$state" ./build/corvane-studio
