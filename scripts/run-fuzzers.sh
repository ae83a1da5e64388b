#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time, all at once, each from
# its seed corpus in fuzz/corpus/<target>/. Exits non-zero when any target finds a crash.
set -uo pipefail
build_dir=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the targets change their working folder before reading the corpora.
build_dir=$(cd "$build_dir" && pwd)
work="$build_dir/fuzz-runs"
mkdir -p "$work"

# The targets rewrite their files for every input: a memory file system, where
# there is one, keeps the disk out of the measure. Removed when the run ends.
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base="$work"
scratch=$(mktemp -d "$scratch_base/ev-fuzz-scratch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

pids=()
names=()
for target in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name/corpus"
  mkdir -p "$corpus" "$work/$name/artifacts"
  TMPDIR="$scratch" "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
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
