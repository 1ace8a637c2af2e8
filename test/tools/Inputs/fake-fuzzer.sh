#!/usr/bin/env bash
# Stands in for a libFuzzer target in fork mode. FAKE_FUZZER says what its
# workers leave behind: "dead" (a worker that died after its last input: an
# empty input saved, clean when run alone, exit status 1 as libFuzzer's),
# "finding" (an input that fails again on its own) or "clean".
prefix=
fork=0
for arg in "$@"; do
  case $arg in
    -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;;
    -fork=*) fork=1 ;;
    -*) ;;
    *) input=$arg ;;
  esac
done
if [ "$fork" = 0 ]; then
  # One input on its own.
  if [ "$(cat "$input")" = boom ]; then
    echo "==2== ERROR: libFuzzer: deadly signal"
    exit 77
  fi
  exit 0
fi
echo "#100: cov: 1 ft: 1 corp: 1 exec/s: 0 oom/timeout/crash: 0/0/1 time: 1s job: 1"
case ${FAKE_FUZZER:-clean} in
  dead)
    : > "${prefix}crash-da39a3ee5e6b4b0d3255bfef95601890afd80709"
    echo "==1==ERROR: LeakSanitizer: detected memory leaks"
    echo "INFO: exiting: 1 time: 1s"
    exit 1 ;;
  finding)
    printf boom > "${prefix}crash-d3f5e0ba5b3b3a9b7d1b0e3e6bd4ed5d1bb4e0a2"
    echo "==1== ERROR: libFuzzer: deadly signal"
    echo "INFO: exiting: 0 time: 1s" ;;
  *)
    echo "INFO: exiting: 0 time: 1s" ;;
esac
