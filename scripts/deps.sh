#!/usr/bin/env bash
# Installs the Debian packages Morvane builds and tests with, and only those that are missing,
# so a machine that already has them starts building at once. Packages named as arguments are
# installed beside them (scripts/under-load.sh asks for its load generator this way).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-image-formats-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg-dev libpng-dev zlib1g-dev
  libemf2svg-dev libwmf-dev librsvg2-dev libcairo2-dev fonts-urw-base35
  libglib2.0-bin exiv2
  poppler-utils libxml2-utils
  desktop-file-utils xdg-utils
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev qt6-multimedia-dev
  xvfb xauth
  libsane1
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
