#!/usr/bin/env bash
# Builds the fuzz preset and runs each target for the given seconds, seeded with the seed files the build
# made for it and, unless its .conf says otherwise, with the corpus files. Findings go to a temporary
# folder: the corpora beside the project are read-only.
#
# fuzz/<target>.conf, where present, is read by this script and may set:
#   limits   libFuzzer's memory limits for the target. The default leaves room for the largest picture the
#            library accepts (2 GiB of pixels), which a few bytes of a compressed file may legitimately ask
#            for; a parser whose documented budget is smaller sets -rss_limit_mb to fit that budget and
#            -malloc_limit_mb so that one allocation far beyond the input's size is a finding.
#   seed_corpora  "no" when the picture corpora are no seeds for the target (they would only slow its start).
#   asan_options  ASAN_OPTIONS for the target, where a library it loads keeps memory for the whole process.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
. scripts/build-env.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzz_all

corpora=../shared/corpora
work=$(mktemp -d)

# Runs one target; its exit status is written beside its log.
run_target() {
  local target=$1 name
  name=$(basename "$target")
  local limits="-rss_limit_mb=4096 -malloc_limit_mb=4096"
  local seed_corpora=yes
  local asan_options=${ASAN_OPTIONS:-}
  if [ -f "fuzz/$name.conf" ]; then
    # shellcheck disable=SC1090
    . "fuzz/$name.conf"
  fi
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  local seeds=()
  [ -d "build/fuzz/fuzz/seeds/$name" ] && seeds+=("build/fuzz/fuzz/seeds/$name")
  [ "$seed_corpora" != no ] && [ -d "$corpora" ] && seeds+=("$corpora")
  echo "Fuzzing $name for ${seconds}s ($limits; findings in $work/$name/findings)" >"$work/$name/head.txt"
  local rc=0
  # shellcheck disable=SC2086
  ASAN_OPTIONS="$asan_options" "$target" -max_total_time="$seconds" $limits -timeout=10 -max_len=1048576 \
    -artifact_prefix="$work/$name/findings/" "$work/$name/corpus" "${seeds[@]}" \
    >"$work/$name/log.txt" 2>&1 || rc=$?
  echo "$rc" >"$work/$name/status"
}

# The targets run side by side, as many at once as there are cores and as the memory holds at the
# default limit, so the whole run takes about the given time rather than that time per target.
slots=$(nproc)
memory_slots=$(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / (4096 * 1024) ))
[ "$memory_slots" -lt "$slots" ] && slots=$memory_slots
[ "$slots" -lt 1 ] && slots=1
names=()
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name=$(basename "$target")
  case "$name" in *_seeds) continue ;; esac
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do
    wait -n || true
  done
  run_target "$target" &
  names+=("$name")
done
wait

status=0
for name in "${names[@]}"; do
  cat "$work/$name/head.txt"
  if [ "$(cat "$work/$name/status")" != 0 ]; then
    echo "$name found a fault:"; tail -40 "$work/$name/log.txt"
    status=1
  else
    tail -1 "$work/$name/log.txt"
  fi
done
exit $status
