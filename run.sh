#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
cmake -S . -B build >/dev/null
cmake --build build --target velmora -j"$(nproc)"
exec ./build/app/velmora
