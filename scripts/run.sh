#!/usr/bin/env bash
# Installs what is missing, builds Quillorvane in Release and runs its main job on the open
# test ROM set: a headless run that writes a picture and a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -f build/release/testrom/vindaroq.zip ]; then
  out=build/release/out
  mkdir -p "$out"
  # The picture path follows --headless and its frame count; the ROM set is found by its ".zip".
  build/release/frontend/quillorvane --headless 600 "$out/quillorvane.ppm" \
    --wav "$out/quillorvane.wav" "$(pwd)/build/release/testrom/vindaroq.zip"
  echo "picture: $out/quillorvane.ppm"
  echo "sound:   $out/quillorvane.wav"
else
  build/release/frontend/quillorvane "$@"
fi
