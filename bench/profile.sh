#!/usr/bin/env bash
# Instruction-count profile of one benchmark case with callgrind (valgrind),
# counting only inside one function of the program, so the figures do not
# depend on the machine's load.
#   bench/profile.sh FILTER FUNCTION [BUILD]
# e.g. bench/profile.sh 'BM_Srt2_MarkEnd/5000/' 'velmora::FrmSrt_2::MarkEnd()'
# The case runs for one iteration (a tiny minimum time does that). Each call
# of FUNCTION gets a profile of its own (setup calls before the timed loop
# included); the script prints the instructions of every call and the
# costliest functions below FUNCTION (inclusive) in its last call, the one
# of the timed iteration. The profiles stay in BUILD/prof/ for
# callgrind_annotate or kcachegrind.
set -euo pipefail
FILTER=$1
FUNC=$2
BUILD=${3:-build-bench}
cd "$(dirname "$0")/.."
mkdir -p "$BUILD/prof" "$BUILD/tmp"
out="$BUILD/prof/$(echo "$FILTER" | tr -c 'A-Za-z0-9_\n' '_').cg"
rm -f "$out" "$out".*
TMPDIR="$PWD/$BUILD/tmp" QT_QPA_PLATFORM=offscreen \
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$FUNC" --dump-after="$FUNC" \
  "$BUILD/bench/velmora_bench" --benchmark_filter="$FILTER" --benchmark_min_time=0.000001 \
  --benchmark_repetitions=1 >/dev/null 2>"$out.log"
echo "profiles: $out.*"
calls=()
for f in $(ls -v "$out".* | grep -v '\.log$'); do
  n=$(awk '/^summary:|^totals:/{print $2; exit}' "$f")
  if [ "${n:-0}" -gt 0 ]; then calls+=("$n"); last=$f; fi
done
echo "instructions per call of $FUNC, in call order: ${calls[*]}"
callgrind_annotate --inclusive=yes --threshold=99 "$last" 2>/dev/null \
  | awk '/^-+$/{sep++} sep>=4' | grep -v 'libbenchmark\|libc-start\|below main\|bench_main\|bench_[a-z]*\.cpp\|ld-linux' \
  | grep -E '^ *[0-9,]+ +\(' | grep -F '[' | head -"${TOP:-30}" | cut -c1-200
