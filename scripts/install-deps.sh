#!/usr/bin/env bash
# Installs the Debian packages the build, tests and demo need. Idempotent:
# apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang lld
  # libFuzzer and the sanitizer runtimes for clang (only recommended by it)
  libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-wqy-microhei
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libglm-dev libluajit-5.1-dev libpugixml-dev nlohmann-json3-dev libutfcpp-dev
  libpcre2-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  zlib1g-dev liblzma-dev libzip-dev libprotobuf-dev protobuf-compiler
  libcxxopts-dev libpng-dev libjpeg-dev
  # the image-pass benchmark compares against OpenCV (bench only)
  libopencv-imgproc-dev
  xz-utils curl nginx openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
