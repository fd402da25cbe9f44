#!/bin/sh
# Installs the interface's npm packages exactly as the lock file says, when they are missing
# or differ from it. The build itself never fetches a package.
set -eu
cd "$(dirname "$0")/.."
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "Node.js and npm are not installed: run 'sh scripts/install-deps.sh' first" >&2
  exit 1
fi
node scripts/web-deps-current.mjs desktop/web && exit 0
echo "Installing the interface's npm packages (npm ci in desktop/web)"
(cd desktop/web && npm ci --no-audit --no-fund)
