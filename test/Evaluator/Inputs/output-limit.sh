#!/bin/sh
# output-limit.sh OUT LIMIT ARGS...: runs om-eval ARGS with
# --max-output-bytes=LIMIT to standard output and with -o OUT, and prints
# one line: the limit, both exit statuses, the bytes on standard output,
# whether OUT was left behind, and the last line of standard error.
limit=$2
out=$1
shift 2
rm -f "$out"
om-eval "$@" --max-output-bytes="$limit" > "$out.stdout" 2> "$out.stderr"
status=$?
om-eval "$@" --max-output-bytes="$limit" -o "$out" 2> /dev/null
ostatus=$?
if [ -e "$out" ]; then kept=kept; else kept=removed; fi
echo "$limit: exit $status/$ostatus, $(wc -c < "$out.stdout") bytes," \
  "-o $kept, $(tail -n 1 "$out.stderr")"
rm -f "$out" "$out.stdout" "$out.stderr"
