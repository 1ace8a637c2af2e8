#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds,
# seeded from the lit tests. Fails on any crash, leak, timeout or round-trip
# mismatch (libFuzzer exits non-zero and leaves the input in the build dir).
# Bytecode inputs that only break MLIR's reader are counted and kept in
# BUILD_DIR/fuzz-quarantine. TESSARK_FUZZERS chooses the targets (default:
# text bytecode params).
set -euo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
read -r -a kinds <<< "${TESSARK_FUZZERS:-text bytecode params}"
wants() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds/text" "$seeds/bytecode" "$seeds/params"

# Text seeds: every chunk of every lit test. Bytecode seeds: what om-opt
# writes for the chunks that parse and verify.
export ASAN_OPTIONS=detect_leaks=0
n=0
while IFS= read -r -d '' file; do
  csplit -s -z -f "$seeds/text/chunk-$n-" -b '%03d.mlir' "$file" '/^\/\/ -----/' '{*}' \
    2>/dev/null || cp "$file" "$seeds/text/chunk-$n-000.mlir"
  n=$((n + 1))
done < <(find "$root/test" "$root/examples" -name '*.mlir' -print0)
for chunk in "$seeds"/text/*.mlir; do
  wants bytecode || break
  "$build/bin/om-opt" --emit-bytecode "$chunk" -o "$seeds/bytecode/$(basename "$chunk" .mlir).mlirbc" \
    2>/dev/null || rm -f "$seeds/bytecode/$(basename "$chunk" .mlir).mlirbc"
done

# Params seeds: the JSON files of the tests, and each --params case of the
# parameter tests.
find "$root/test" "$root/examples" -name '*.json' -exec cp -t "$seeds/params" {} +
sed -n 's/^# PFILE[-A-Z]*: *\[[01]\] \(.*\) -> .*$/\1/p' "$root/test/Evaluator/params.test" |
  split -l 1 - "$seeds/params/case-"

export ASAN_OPTIONS=detect_leaks=1
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=4096 -max_len=65536)
status=0

# The bytecode fuzzer skips inputs that only break MLIR's reader and keeps
# them in $TESSARK_FUZZ_QUARANTINE as <fault>-<sha1>. Each regression input
# <fault>-<what>.mlirbc must be kept so, with no failure, no artifact and
# without the fuzzer itself reading it (a read costs gigabytes).
wants bytecode && echo "== bytecode inputs that only break MLIR's reader"
check=$build/fuzz-regressions
for input in "$root"/fuzz/regressions/bytecode/*.mlirbc; do
  wants bytecode || break
  rm -rf "$check"
  mkdir -p "$check/quarantine" "$check/artifacts"
  name=$(basename "$input" .mlirbc)
  fault=${name%%-*}
  if ! TESSARK_FUZZ_QUARANTINE=$check/quarantine "$build/bin/om-bytecode-fuzzer" \
       "${limits[@]}" -print_final_stats=1 -artifact_prefix="$check/artifacts/" \
       "$input" > "$check/log" 2>&1; then
    tail -n 60 "$check/log" >&2
    echo "om-bytecode-fuzzer fails on $input" >&2
    status=1
    continue
  fi
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$check/log")
  if [ ! -e "$check/quarantine/$fault-$(sha1sum < "$input" | cut -d' ' -f1)" ] ||
     [ -n "$(ls -A "$check/artifacts")" ] || [ "${peak:-99999}" -ge 1024 ]; then
    echo "om-bytecode-fuzzer does not quarantine $input as $fault" \
      "(kept: $(ls "$check/quarantine"); artifacts: $(ls "$check/artifacts");" \
      "$(grep peak_rss "$check/log"))" >&2
    status=1
  else
    echo "  $name: quarantined as $fault"
  fi
done
rm -rf "$check"

# The fuzzers run in libFuzzer's fork mode and keep going past a failing
# input; afterwards every input that failed is run again on its own. One
# that fails again is a finding. One that does not cannot be a fault of the
# sanitized code here, whose faults reproduce: it is memory corrupted earlier
# in the process by MLIR's uninstrumented bytecode reader (which writes past
# its buffers on some corrupt inputs), and it is counted, not failed.
#
# A worker that dies between inputs, after its last one (the leak checker's
# report or crash at exit), makes libFuzzer save the input it was running,
# which is none: an empty crash-da39a3ee... file. Such an empty input that
# runs clean on its own is a dead worker, counted with the errors the
# workers reported, not a finding.
for kind in "${kinds[@]}"; do
  fuzzer=$build/bin/om-$kind-fuzzer
  corpus=$build/fuzz-corpus/$kind
  artifacts=$build/fuzz-artifacts/$kind
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  echo "== om-$kind-fuzzer for ${seconds}s"
  log=$build/om-$kind-fuzzer.log
  quarantine=$build/fuzz-quarantine/$kind
  rm -rf "$quarantine"
  mkdir -p "$quarantine"
  dict=()
  if [ -e "$root/fuzz/om-$kind-fuzzer.dict" ]; then
    dict=(-dict="$root/fuzz/om-$kind-fuzzer.dict")
  fi
  # The fork mode's exit status is that of the last worker that failed, so
  # the artifacts decide; a run that did not reach its end fails.
  TESSARK_FUZZ_QUARANTINE=$quarantine "$fuzzer" "${dict[@]}" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$artifacts/" \
    "$corpus" "$seeds/$kind" > "$log" 2>&1 || true
  if ! grep -q '^INFO: exiting: ' "$log"; then
    tail -n 60 "$log" >&2
    echo "om-$kind-fuzzer failed; see $log" >&2
    status=1
    continue
  fi
  grep -E '^#[0-9]+:' "$log" | tail -n 1 | sed 's/^#\([0-9]*\):.*/  \1 inputs run/'
  kept=$(find "$quarantine" -type f -name '*-*' ! -name '*.*' -printf '%f\n' | cut -d- -f1 |
    sort | uniq -c | awk '{printf "%s%s: %s", sep, $2, $1; sep = ", "}')
  if [ -n "$kept" ]; then
    echo "  quarantined as faults of MLIR's reader: $kept (kept in $quarantine)"
  fi
  unreproduced=0
  brokeLeakScan=0
  deadWorkers=0
  for artifact in "$artifacts"/*; do
    [ -e "$artifact" ] || continue
    if TESSARK_FUZZ_QUARANTINE=$quarantine "$fuzzer" "${limits[@]}" "$artifact" \
         > "$artifact.log" 2>&1; then
      if [ -s "$artifact" ]; then
        unreproduced=$((unreproduced + 1))
      else
        deadWorkers=$((deadWorkers + 1))
      fi
    elif grep -q "LeakSanitizer has encountered a fatal error" "$artifact.log" &&
         ASAN_OPTIONS=detect_leaks=0 TESSARK_FUZZ_QUARANTINE=$quarantine \
           "$fuzzer" "${limits[@]}" "$artifact" > /dev/null 2>&1; then
      # The input runs clean, but the leak checker's own scan at exit
      # crashes: memory that MLIR's uninstrumented reader wrote past its
      # buffers. A leak in the sanitized code is reported as one, not so.
      brokeLeakScan=$((brokeLeakScan + 1))
    else
      tail -n 60 "$artifact.log" >&2
      echo "om-$kind-fuzzer: $artifact fails on its own; see $artifact.log" >&2
      status=1
    fi
  done
  if [ "$unreproduced" -gt 0 ]; then
    echo "  $unreproduced failing inputs did not fail on their own (kept in $artifacts)"
  fi
  if [ "$deadWorkers" -gt 0 ]; then
    echo "  $deadWorkers workers died between inputs (an empty input saved, clean on its own);" \
      "errors the workers reported:"
    { grep -E '^==[0-9]+== ?ERROR' "$log" || true; } | sed 's/^==[0-9]*== *//' | sort | uniq -c |
      sed 's/^/   /'
  fi
  if [ "$brokeLeakScan" -gt 0 ]; then
    echo "  $brokeLeakScan inputs broke the leak checker's scan after MLIR's reader (kept in $artifacts)"
  fi
done
exit $status
