#!/usr/bin/env bash
# Takes docs/main-menu.png from the real program under Xvfb:
#   xvfb-run -a -s "-screen 0 1280x1024x24" tools/screenshot-main.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target velmora >/dev/null
./build/app/velmora & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  id=$(xdotool search --name '^Velmora 1.4$' 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
sleep 0.5
import -window "$id" docs/main-menu.png
