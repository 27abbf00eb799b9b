#!/usr/bin/env bash
# Runs every fuzz target for a while and fails when any finds a crash, a sanitizer report, a
# leak, a timeout or an out-of-memory.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Each target keeps a growing corpus in BUILD_DIR/fuzz-runs/corpus/TARGET, seeded from
# tests/data and fuzz/regressions/TARGET,
# and writes what it finds to BUILD_DIR/fuzz-runs/artifacts/ (crash-*, leak-*, timeout-*, oom-*);
# replay one with `BUILD_DIR/bin/TARGET FILE`.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:?build folder}
seconds=${2:-60}
shift 2 || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_text fuzz_workbook fuzz_recognisers)
work="$build/fuzz-runs"
mkdir -p "$work/artifacts"

# Per target: the longest input tried, and the number of option bytes its inputs start with
# (seeds get that many zero bytes in front: the default options).
declare -A max_len=([fuzz_text]=4096 [fuzz_workbook]=32768 [fuzz_recognisers]=256)
declare -A options=([fuzz_text]=4 [fuzz_workbook]=0 [fuzz_recognisers]=3)

is_workbook() { case "$1" in *.xls|*.xlsx|*.xlsm|*.XLS|*.XLSX) return 0 ;; *) return 1 ;; esac; }

seed() {
  local target=$1 dir=$2 n=0
  local zeros=${options[$target]}
  # What the fuzzers once found faults with (replayed by the test build too).
  for f in "$here/regressions/$target"/*; do
    [ -f "$f" ] && cp "$f" "$dir/regression-$(basename "$f")"
  done
  case "$target" in
    fuzz_text)
      for f in "$root"/tests/data/corpus/files/* "$root"/tests/data/import/*; do
        [ -f "$f" ] && ! is_workbook "$f" || continue
        { head -c "$zeros" /dev/zero; cat "$f"; } > "$dir/seed-$((n++))"
      done ;;
    fuzz_workbook)
      for f in "$root"/tests/data/sheets/* "$root"/tests/data/corpus/files/*; do
        [ -f "$f" ] && is_workbook "$f" || continue
        cp "$f" "$dir/seed-$((n++))"
      done ;;
    fuzz_recognisers)
      # Every distinct cell of the text statements, one seed each.
      for f in "$root"/tests/data/corpus/files/* "$root"/tests/data/import/*; do
        [ -f "$f" ] && ! is_workbook "$f" && cat "$f"
      done | tr ',;\t|' '\n\n\n\n' | tr -d '\r"' | awk 'length($0) > 0 && length($0) < 80 && !seen[$0]++' |
        head -n 3000 | while IFS= read -r cell; do
          { head -c "$zeros" /dev/zero; printf '%s' "$cell"; } > "$dir/seed-$((n++))"
        done ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  bin="$build/bin/$target"
  if [ ! -x "$bin" ]; then
    echo "missing $bin" >&2
    failed+=("$target")
    continue
  fi
  corpus="$work/corpus/$target"
  seeds="$work/seeds/$target"
  rm -rf "$seeds"
  mkdir -p "$corpus" "$seeds"
  seed "$target" "$seeds"
  echo "== $target: ${seconds}s, $(ls "$seeds" | wc -l) seeds, max_len ${max_len[$target]}"
  log="$work/$target.log"
  # -timeout: seconds one input may take; -rss_limit_mb / -malloc_limit_mb: memory of the
  # process and of one allocation; any of them, a crash or a leak ends the run with an error.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=1024 \
      -max_len="${max_len[$target]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
      "$corpus" "$seeds" > "$log" 2>&1
  rc=$?
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" | sed 's/^/   /'
  if [ $rc -ne 0 ]; then
    echo "   FAILED (exit $rc): see $log" >&2
    grep -E 'ERROR|SUMMARY|invariant broken|Test unit written' "$log" | head -n 10 | sed 's/^/   /' >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: no findings"
