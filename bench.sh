#!/usr/bin/env bash
# Builds and runs the benchmarks (they are not tests: ./test.sh does not run
# them), then the whole-program measurements under Xvfb.
#   ./bench.sh [Google Benchmark options]   e.g. ./bench.sh --benchmark_filter=MarkEnd
#   BENCH_STARTUP=0 ./bench.sh              skips the whole-program part
# Results of the benchmarks also go to build-bench/bench-results.json.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh valgrind linux-perf
# Release code with symbols, for readable perf and callgrind profiles.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DVELMORA_BENCH=ON >/dev/null
# Every bench target, also those run by hand (markclock, review_bench).
cmake --build build-bench -j"$(nproc)" --target velmora velmora_bench waveform_bench review_bench startwatch \
  startfloor startfloor_mpv decodebench markclock snapreach speechbench
# The forms' work files go to a folder on the build's disk, not to a /tmp
# that may live in memory.
mkdir -p build-bench/tmp
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
TMPDIR="$PWD/build-bench/tmp" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  ./build-bench/bench/velmora_bench --benchmark_counters_tabular=true \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out=build-bench/bench-results.json --benchmark_out_format=json "$@"
TMPDIR="$PWD/build-bench/tmp" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  ./build-bench/bench/waveform_bench --benchmark_counters_tabular=true \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out=build-bench/waveform-results.json --benchmark_out_format=json "$@"
# How far back the start snap reaches, on the generated speech in bench/fixtures.
./build-bench/bench/snapreach
# Speech stretches, proposals and alignment against generated Mandarin.
./build-bench/bench/speechbench
# The waveform's decoder against ffmpeg on a 2-hour AAC file and a video
# (made in build-bench/tmp on the first run, kept for the next).
if [ "${BENCH_DECODE:-1}" != 0 ]; then
  ./build-bench/bench/decodebench "$PWD/build-bench/tmp"
fi
if [ "${BENCH_STARTUP:-1}" != 0 ]; then
  LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash bench/startup.sh build-bench
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
