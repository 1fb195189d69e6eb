#!/usr/bin/env bash
# Long fuzz runs: ./fuzz.sh SECONDS
# Builds the clang/libFuzzer tree if needed and runs every fuzz target for
# SECONDS on a scratch copy of its seeds, then reads very large inputs with
# every reader. New interesting inputs stay in the
# scratch folder (printed at the end); crashes are kept there as well.
set -euo pipefail
cd "$(dirname "$0")"
SECONDS_EACH=${1:?usage: ./fuzz.sh SECONDS}
BUILD=${VELMORA_FUZZ_BUILD_DIR:-build-fuzz}
mapfile -t TARGETS < <(grep -E '^[a-z_0-9]+$' fuzz/targets.txt)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target "${TARGETS[@]}"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/velmora-fuzz.XXXXXX")
status=0
for t in "${TARGETS[@]}"; do
  mkdir -p "$SCRATCH/$t/corpus" "$SCRATCH/$t/artifacts"
  cp -r "fuzz/corpus/$t/." "$SCRATCH/$t/corpus/"
  echo "== $t for ${SECONDS_EACH}s"
  if ! "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$SCRATCH/$t/artifacts/" "$SCRATCH/$t/corpus"; then
    echo "!! $t failed; inputs in $SCRATCH/$t/artifacts" >&2
    status=1
  fi
done
echo "corpora and artifacts: $SCRATCH"

# Very large inputs: a 100 MB line, ten million empty lines.
echo "== large inputs"
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target large_inputs >/dev/null
./build/tests/hardening/large_inputs "$SCRATCH" || status=1
rm -f "$SCRATCH"/*.txt "$SCRATCH"/*.wz
exit $status
