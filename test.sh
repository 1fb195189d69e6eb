#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, form, real-window
# (under Xvfb), the sanitizer run and short fuzz runs. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
JOBS=$(nproc)

# `./test.sh quick`: the main tree's unit and form tests only, for daily work.
if [ "${1:-}" = quick ]; then
  # Every C++ file as .clang-format has it; `clang-format-14 -i FILE` mends one.
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
  # The benchmarks are built too (not run), so that none can rot unseen.
  cmake -S . -B build -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build build -j"$JOBS"
  cd build
  set +e
  ctest -L 'unit|form' --output-on-failure -j"$JOBS" 2>&1 | tee ctest-output.log
  status=${PIPESTATUS[0]}
  set -e
  echo
  grep -E '^[0-9]+% tests passed' ctest-output.log | tail -n 1
  exit "$status"
fi

# Sanitizer tree: unit and form tests once more under ASan/UBSan.
cmake -S . -B build-asan -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$JOBS"

# Fuzz tree: libFuzzer targets built with clang.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$JOBS"

# The package tests pack this tree: it is built for /usr, where the package installs.
cmake -S . -B build -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr -DVELMORA_SANITIZER_BUILD="$PWD/build-asan" -DVELMORA_FUZZ_BUILD="$PWD/build-fuzz" >/dev/null
cmake --build build -j"$JOBS"

cd build
set +e
# -noreset: by default the server resets whenever its last client leaves, and
# a program started during that moment cannot connect.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$JOBS" 2>&1 | tee ctest-output.log
status=${PIPESTATUS[0]}
set -e
# CTest prints its label times after the summary; repeat the summary last.
echo
grep -E '^[0-9]+% tests passed' ctest-output.log | tail -n 1
exit "$status"
