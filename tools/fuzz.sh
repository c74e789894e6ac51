#!/usr/bin/env bash
# Fuzz run: builds the libFuzzer targets ("tools/setup.sh fuzz": clang, the
# sanitizer and OpenMP runtimes, ZQ_FUZZ=ON) and runs every target registered
# by a zq_add_fuzzer line in fuzz/CMakeLists.txt (the build writes them to
# fuzz/fuzz_targets.txt) for a bounded time, several at once. Each target
# starts from a scratch copy of its seeds (fuzz/corpus/<name>/), so nothing is
# written into the tree. Any finding (a crash, a sanitizer report, a broken
# property, a leak, a hang, running out of memory) fails the run and prints
# the reproducer: its path, its bytes in hex and base64, and the command that
# replays it.
#
#   bash tools/fuzz.sh [name...]   all targets, or only the named ones
#
#   ZQ_FUZZ_SECONDS   fuzzing time per target in seconds (default 60)
#   ZQ_FUZZ_JOBS      targets run at the same time (default: half the cores, 1 to 8)
#   ZQ_FUZZ_TIMEOUT   seconds one input may take before it counts as a hang (default 25)
#   ZQ_FUZZ_KEEP=1    keep the scratch folder (it is always kept after a finding)
#   ZQ_FUZZ_NO_BUILD=1  use the existing build
#   BUILD_DIR         build folder (default: build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-fuzz}
seconds=${ZQ_FUZZ_SECONDS:-60}
unit_timeout=${ZQ_FUZZ_TIMEOUT:-25}
cores=$(nproc)
jobs=${ZQ_FUZZ_JOBS:-$(( cores / 2 < 1 ? 1 : (cores / 2 > 8 ? 8 : cores / 2) ))}

if [ "${ZQ_FUZZ_NO_BUILD:-0}" != 1 ]; then
  BUILD_DIR=$build bash "$here/tools/setup.sh" fuzz
fi
list=$build/fuzz/fuzz_targets.txt
[ -f "$list" ] || { echo "no fuzz target list $list (configure with -DZQ_FUZZ=ON)" >&2; exit 1; }

# The targets to run: every registered one, or those named on the command line.
names=() programs=() seeds=()
while IFS=$'\t' read -r name program seed; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ]; then
    wanted=0
    for w in "$@"; do [ "$w" = "$name" ] && wanted=1; done
    [ $wanted = 1 ] || continue
  fi
  names+=("$name") programs+=("$program") seeds+=("$seed")
done < "$list"
for w in "$@"; do
  grep -q "^$w"$'\t' "$list" || { echo "unknown fuzz target: $w" >&2; exit 2; }
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz target registered in $list" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zqfuzz.XXXXXX")
echo "fuzzing ${#names[@]} targets for ${seconds} s each, ${jobs} at a time, in $scratch"

# One target: scratch corpus and artifacts in $scratch/<name>/; the exit status
# goes to its file (the job itself always succeeds).
run_one() {
  local name=$1 program=$2 seed=$3 dir=$scratch/$1
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -R "$seed/." "$dir/corpus/"
  local rc=0
  ( cd "$dir" && TMPDIR=$dir/tmp timeout -k 10 $(( seconds + unit_timeout + 120 )) \
      "$program" -max_total_time="$seconds" -timeout="$unit_timeout" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" ) \
      > "$dir/log" 2>&1 || rc=$?
  echo "$rc" > "$dir/status"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
start=$(date +%s)
running=0
for i in "${!names[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "${names[$i]}" "${programs[$i]}" "${seeds[$i]}" &
  running=$((running + 1))
done
wait || true

# Report: one line per target; the log tail and every reproducer of a finding.
failed=()
for i in "${!names[@]}"; do
  name=${names[$i]} dir=$scratch/${names[$i]}
  rc=$(cat "$dir/status" 2>/dev/null || echo 255)
  findings=()
  for f in "$dir"/artifacts/*; do
    [ -f "$f" ] || continue
    case $(basename "$f") in slow-unit-*) ;; *) findings+=("$f") ;; esac
  done
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -n 1 | grep -o '[0-9]*' || true)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ "$rc" = 0 ] && [ ${#findings[@]} -eq 0 ]; then
    printf '%-24s ok: %s runs, coverage %s, corpus %s\n' "$name" "${runs:-?}" "${cov:-?}" "$corpus"
    continue
  fi
  failed+=("$name")
  case $rc in
    124|137) why="did not stop within its time (killed)" ;;
    0) why="finished, but left a reproducer" ;;
    *) why="exit status $rc" ;;
  esac
  printf '%-24s FAILED: %s\n' "$name" "$why"
  echo "---- $name: end of the log ($dir/log)"
  tail -n 80 "$dir/log"
  for f in "${findings[@]}"; do
    bytes=$(stat -c %s "$f")
    echo "---- $name: reproducer $f ($bytes bytes)"
    echo "replay: ${programs[$i]} $f"
    echo "hex:"
    od -An -tx1 -v "$f" | head -n 256
    [ "$bytes" -le 4096 ] || echo "(first 4096 bytes shown)"
    if [ "$bytes" -le 65536 ]; then
      echo "base64 (decode with: base64 -d > input):"
      base64 -w 76 "$f"
    fi
  done
done
echo "fuzz run: $(( $(date +%s) - start )) s"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (scratch folder kept: $scratch)" >&2
  exit 1
fi
if [ "${ZQ_FUZZ_KEEP:-0}" = 1 ]; then
  echo "scratch folder kept: $scratch"
else
  rm -rf "$scratch"
fi
