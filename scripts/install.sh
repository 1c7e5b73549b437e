#!/usr/bin/env bash
# Builds everything in Release, installs the VST3 bundle into ~/.vst3 and loads the installed
# bundle with velqor-host to show that it works.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

destination="$HOME/.vst3"
mkdir -p "$destination"
rm -rf "$destination/Velqor.vst3"
cp -R build/Velqor_artefacts/Release/VST3/Velqor.vst3 "$destination/"
echo "Installed $destination/Velqor.vst3"

build/bin/velqor-host info "$destination/Velqor.vst3"
