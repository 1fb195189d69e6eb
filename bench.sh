#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of ./test.sh), then the
# whole-program measurements under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh valgrind
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target velmora velmora_bench startwatch
QT_QPA_PLATFORM=offscreen ./build-bench/bench/velmora_bench --benchmark_counters_tabular=true "$@"
xvfb-run -a -s "-screen 0 1280x1024x24" bash bench/startup.sh build-bench
