#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test.
# With CI=true it also builds the fuzz preset and runs each fuzz target briefly over the corpora.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
. scripts/build-env.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build/asan --output-on-failure -j "$jobs"

if [ "${CI:-}" = "true" ]; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
