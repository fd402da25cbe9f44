#!/bin/sh
# Tries the app by hand against the local stand-in service: starts the service on a free
# loopback port (every sign-in code approved at once), builds if needed, starts the app, and
# prints the address to type into the sign-in card's server field. The service stops with
# the app.
set -eu
cd "$(dirname "$0")/.."
[ -x build/corvane-studio ] || sh scripts/build.sh
log=$(mktemp)
node tests/fake-service --port 0 --auto-approve >"$log" &
service=$!
trap 'kill "$service" 2>/dev/null; rm -f "$log"' EXIT INT TERM
tries=0
until grep -q '^http://127\.0\.0\.1:' "$log"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$service" 2>/dev/null; then
    echo "demo: the stand-in service did not start" >&2
    exit 1
  fi
  sleep 0.1
done
address=$(head -n 1 "$log")
echo "Stand-in service: $address"
echo "Type this into the sign-in card's server field: $address"
echo "(Sign-in codes are approved at once; its page is $address/device?code=...)"
./build/corvane-studio
