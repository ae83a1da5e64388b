#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time, all at once, each from
# its seed corpus in fuzz/corpus/<target>/. Exits non-zero when any target finds a crash.
set -uo pipefail
build_dir=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work="$build_dir/fuzz-runs"
mkdir -p "$work"

pids=()
names=()
for target in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name/artifacts/" "$corpus" "$source_dir/fuzz/corpus/$name" \
    >"$work/$name/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

if [ ${#pids[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $build_dir/fuzz" >&2
  exit 1
fi

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$')
    echo "fuzz: $name passed ($runs executions in ${seconds}s)"
  else
    echo "fuzz: $name FAILED; log and crash input under $work/$name/" >&2
    tail -n 40 "$work/$name/log" >&2
    status=1
  fi
done
exit $status
