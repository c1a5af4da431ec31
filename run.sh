#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Morvane, optionally on a file.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
. scripts/build-env.sh
cmake --preset default >/dev/null
cmake --build --preset default --target morvane
exec ./build/default/viewer/morvane "$@"
