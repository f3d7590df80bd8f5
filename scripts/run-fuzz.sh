#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60) in the address-sanitizer build folder BUILD-asan, two
# at a time. Each target starts from its seeds in tests/fuzz/corpus/<target> plus what earlier runs in
# this folder added (BUILD-asan/fuzz/<target>/corpus); an input that breaks a target is kept in
# BUILD-asan/fuzz/<target>/ and fails the run: copy it into tests/fuzz/findings/<target>/ with the fix,
# where the ordinary test suite replays it. Prints executions per second and in total for each target.
# FUZZ_SEED fixes the fuzzer's random seed (the same inputs in the same order from the same corpus, so a
# failure repeats); unset, each run draws its own and explores new ground.
set -euo pipefail
build=${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sanitizer-builds.sh"
repo=$sanitizer_repo
asan="$build-asan"
targets=(state tokens presetfile paramtext)

configure_asan "$asan"
cmake --build "$asan" -j"${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
asan=$(cd "$asan" && pwd)

# The XML targets take inputs long enough to nest tens of thousands of levels (a seed of each does).
max_len() {   # target
  case $1 in
    state|presetfile) echo 400000 ;;
    *) echo 4096 ;;
  esac
}

run() {   # target
  local t=$1 dir="$asan/fuzz/$1"
  mkdir -p "$dir/corpus"
  local code=0 seed=() generated=()
  if [ -n "${FUZZ_SEED:-}" ]; then
    seed=(-seed="$FUZZ_SEED")
  fi
  # The factory presets that the build writes for hosts (their state blocks and VST3 preset files) seed
  # the state target too.
  if [ "$t" = state ]; then
    generated=("$asan/presets/state" "$asan/presets/vst3")
  fi
  (cd "$dir" && "$asan/tests/fuzz/fuzz_$t" "${seed[@]}" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
     -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 corpus "$repo/tests/fuzz/corpus/$t" "${generated[@]}") \
     > "$dir/log" 2>&1 || code=$?
  echo "$code" > "$dir/status"
}

pids=()
for t in "${targets[@]}"; do
  run "$t" & pids+=($!)
  if [ ${#pids[@]} -eq 2 ]; then
    wait "${pids[@]}"
    pids=()
  fi
done
wait

status=0

printf '%-12s %12s %14s %s\n' target exec/s executions result
for t in "${targets[@]}"; do
  log="$asan/fuzz/$t/log"
  per=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  total=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  result=ok
  if [ "$(cat "$asan/fuzz/$t/status")" != 0 ]; then
    result="FAILED $(ls "$asan/fuzz/$t" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | head -1)"
    status=1
  fi
  printf '%-12s %12s %14s %s\n' "$t" "${per:-?}" "${total:-?}" "$result"
done
for t in "${targets[@]}"; do
  if [ "$(cat "$asan/fuzz/$t/status")" != 0 ]; then
    # The report from its first line (a failed check, a sanitizer error or libFuzzer's own), without the
    # progress lines and the stack frames inside libFuzzer, then the final statistics.
    echo "== fuzz_$t" >&2
    grep -v -E '^#[0-9]+|in fuzzer::|NEW_FUNC' "$asan/fuzz/$t/log" \
      | sed -n '/fuzz check failed\|ERROR: \|runtime error\|==[0-9]\+==/,$p' | head -80 >&2
    grep '^stat::' "$asan/fuzz/$t/log" >&2 || true
  fi
done
exit $status
