#!/usr/bin/env bash
# Builds the fuzz preset and runs each target for the given seconds, seeded with the corpus files.
# Findings go to a temporary folder: the corpora beside the project are read-only.
# The memory limit leaves room for the largest picture the library accepts (2 GiB of pixels), which a
# few bytes of a compressed file may legitimately ask for.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
. scripts/build-env.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

corpora=../shared/corpora
work=$(mktemp -d)
status=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  seeds=()
  [ -d "$corpora" ] && seeds=("$corpora")
  # Seeds the build wrote for this target.
  [ -d "build/fuzz/fuzz/seeds/$name" ] && seeds+=("build/fuzz/fuzz/seeds/$name")
  echo "Fuzzing $name for ${seconds}s (findings in $work/$name/findings)"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 -max_len=1048576 \
      -artifact_prefix="$work/$name/findings/" "$work/$name/corpus" "${seeds[@]}" \
      >"$work/$name/log.txt" 2>&1; then
    echo "$name found a fault:"; tail -40 "$work/$name/log.txt"
    status=1
  else
    tail -1 "$work/$name/log.txt"
  fi
done
exit $status
