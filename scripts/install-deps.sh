#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make ninja-build lld pkg-config python3
  libzip-dev zlib1g-dev libsdl2-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  binutils-m68k-linux-gnu
  clang-format
  libmpfr-dev libgmp-dev
  xvfb xauth xdotool
  acl exfat-fuse exfatprogs bindfs
)

missing=()
for p in "${packages[@]}"; do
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
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
