#!/usr/bin/env bash
# Installs what is missing, builds Quillorvane in Release and runs its main job on the open
# test ROM set: a headless run that writes a picture and a WAV file. The paths it prints are
# absolute, so they are right from whatever folder the script was started in.
set -euo pipefail
caller=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The run on the open test set takes no arguments; they would be lost on it, so they are refused.
if [ $# -ne 0 ] && [ -f testrom/CMakeLists.txt ]; then
  echo "run.sh: takes no arguments (got: $*); give them to build/release/frontend/quillorvane" >&2
  exit 1
fi
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -f build/release/testrom/vindaroq.zip ]; then
  out="$root/build/release/out"
  mkdir -p "$out"
  # The picture path follows --headless and its frame count; the ROM set is found by its ".zip".
  build/release/frontend/quillorvane --headless 600 "$out/quillorvane.ppm" \
    --wav "$out/quillorvane.wav" "$root/build/release/testrom/vindaroq.zip"
  echo "picture: $out/quillorvane.ppm"
  echo "sound:   $out/quillorvane.wav"
else
  # Without the open test set: a windowed run from the caller's folder, where its arguments
  # (a ROM set path) were meant and where the program keeps eeprom.nv and settings.ini.
  cd "$caller"
  exec "$root/build/release/frontend/quillorvane" "$@"
fi
