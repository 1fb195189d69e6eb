#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Skips apt-get entirely when everything is already there.
set -euo pipefail
PKGS=(build-essential cmake pkg-config qt6-base-dev libqt6opengl6-dev qt6-translations-l10n
      libmpv-dev libjack-jackd2-dev libx11-dev libxi-dev xvfb xauth xdotool x11-utils imagemagick
      fonts-noto-cjk fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming sox ffmpeg
      clang libclang-rt-14-dev clang-format-14 libbenchmark-dev dbus-daemon at-spi2-core
      desktop-file-utils shared-mime-info appstream lintian dpkg-dev file binutils man-db librsvg2-bin
      libavformat-dev libavcodec-dev libavutil-dev libswresample-dev espeak-ng "$@")
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
