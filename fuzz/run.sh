#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs them.
#
#   fuzz/run.sh [SECONDS]  long local run (default 1860 s): the four targets
#                          at once in the background, each growing its work corpus
#                          in fuzz/corpus-work/TARGET from the seeds; logs and
#                          any finding go to fuzz/corpus-work/.
#   fuzz/run.sh --ci       the short, repeatable check: replays the seeds and
#                          the regression inputs, then a fixed number of runs
#                          with a fixed seed per target.
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_FORK (worker
# processes per target in a long run, default 1), FUZZ_RUNS (runs per target in
# --ci, default 20000: some two minutes of the options target, whose inputs
# race twice with files, and well under one of each other).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target reader_fuzzer race_fuzzer options_fuzzer times_fuzzer -j"$jobs"

# Seeds of each target: its corpus and its regression inputs; the reader
# target starts from the race files as well. The options target's inputs
# begin with two bytes of options, so the race files are no seeds of it.
seeds_reader=(fuzz/corpus/reader fuzz/corpus/race)
seeds_race=(fuzz/corpus/race)
seeds_options=(fuzz/corpus/options)
seeds_times=(fuzz/corpus/times)
[[ -d fuzz/regressions/reader ]] && seeds_reader+=(fuzz/regressions/reader)
[[ -d fuzz/regressions/race ]] && seeds_race+=(fuzz/regressions/race)
[[ -d fuzz/regressions/options ]] && seeds_options+=(fuzz/regressions/options)
[[ -d fuzz/regressions/times ]] && seeds_times+=(fuzz/regressions/times)
common=(-max_len=8192 -timeout=30)
# The words each target's inputs are made of: a race file's, or a times file's.
dict_reader=fuzz/race.dict dict_race=fuzz/race.dict dict_options=fuzz/race.dict
dict_times=fuzz/times.dict

if [[ ${1:-} == --ci ]]; then
  shopt -s nullglob
  runs=${FUZZ_RUNS:-20000}
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for target in reader race options times; do
    bin="$build/fuzz/${target}_fuzzer"
    replay=(fuzz/corpus/"$target"/* fuzz/regressions/"$target"/*)
    [[ $target == reader ]] && replay+=(fuzz/corpus/race/*)
    echo "== $target: replaying ${#replay[@]} seed and regression inputs"
    "$bin" -timeout=60 "${replay[@]}" >"$scratch/$target-replay.log" 2>&1 ||
      { cat "$scratch/$target-replay.log"; exit 1; }
    echo "== $target: $runs runs, seed 1"
    mkdir "$scratch/$target"
    seeds_var="seeds_$target[@]"
    dict_var="dict_$target"
    # New inputs go to the scratch folder (the first one), never into the seeds.
    "$bin" "${common[@]}" -dict="${!dict_var}" -timeout=60 -runs="$runs" -seed=1 -artifact_prefix="$scratch/" \
      "$scratch/$target" "${!seeds_var}" >"$scratch/$target-runs.log" 2>&1 ||
      { tail -n 60 "$scratch/$target-runs.log"; exit 1; }
    grep -E '^Done [0-9]+ runs' "$scratch/$target-runs.log"
  done
  exit 0
fi

seconds=${1:-1860}
fork=${FUZZ_FORK:-1}
work=fuzz/corpus-work
mkdir -p "$work/reader" "$work/race" "$work/options" "$work/times" "$work/findings"
pids=()
for target in reader race options times; do
  seeds_var="seeds_$target[@]"
  dict_var="dict_$target"
  extra=()
  [[ $fork -gt 1 ]] && extra=(-fork="$fork")
  "$build/fuzz/${target}_fuzzer" "${common[@]}" -dict="${!dict_var}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/findings/$target-" "${extra[@]}" "$work/$target" "${!seeds_var}" \
    >"$work/$target.log" 2>&1 &
  pids+=($!)
  echo "$target fuzzer: pid $!, log $work/$target.log"
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
ls -l "$work/findings"
exit "$status"
