#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds,
# seeded from the lit tests. Fails on any crash, leak, timeout or round-trip
# mismatch (libFuzzer exits non-zero and leaves the input in the build dir).
set -euo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD_DIR SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds/text" "$seeds/bytecode"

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
  "$build/bin/om-opt" --emit-bytecode "$chunk" -o "$seeds/bytecode/$(basename "$chunk" .mlir).mlirbc" \
    2>/dev/null || rm -f "$seeds/bytecode/$(basename "$chunk" .mlir).mlirbc"
done

export ASAN_OPTIONS=detect_leaks=1
status=0
for kind in text bytecode; do
  fuzzer=$build/bin/om-$kind-fuzzer
  corpus=$build/fuzz-corpus/$kind
  mkdir -p "$corpus"
  echo "== om-$kind-fuzzer for ${seconds}s"
  log=$build/om-$kind-fuzzer.log
  if (cd "$build" && "$fuzzer" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
        "$corpus" "$seeds/$kind") > "$log" 2>&1; then
    grep -E 'stat::number_of_executed_units|Done' "$log" || true
  else
    tail -n 60 "$log" >&2
    echo "om-$kind-fuzzer failed; see $log" >&2
    status=1
  fi
done
exit $status
