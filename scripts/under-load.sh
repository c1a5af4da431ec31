#!/usr/bin/env bash
# Runs ./test.sh while stress-ng keeps every core busy, to show the suite holds on a loaded machine (no
# test may depend on the machine's speed). Prints the suite's wall time at the end.
#   scripts/under-load.sh [workers]   (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh stress-ng
workers=${1:-$(nproc)}
stress-ng --cpu "$workers" --timeout 3h --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
start=$(date +%s)
status=0
./test.sh || status=$?
echo "test.sh beside stress-ng --cpu $workers: exit $status after $(( $(date +%s) - start )) s"
exit "$status"
