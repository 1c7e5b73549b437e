#!/usr/bin/env bash
# Cross-builds the 64-bit Windows module and writes dist/Velqor-<version>-windows-x64.zip: the
# bundle as the VST3 folder convention lays it out (Velqor.vst3/Contents/x86_64-win/Velqor.vst3,
# Contents/Resources/moduleinfo.json and the licences), to be unpacked into
# C:\Program Files\Common Files\VST3. Run scripts/setup.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh

version="$(sed -n 's/^project(Velqor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "package-windows.sh: no version in CMakeLists.txt" >&2; exit 1; }
bundle=build-win/Velqor_artefacts/Release/VST3/Velqor.vst3
[ -s "$bundle/Contents/Resources/moduleinfo.json" ] || { echo "package-windows.sh: no moduleinfo.json (is Wine installed?)" >&2; exit 1; }

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp -R "$bundle" "$stage/"
cp LICENSE "$stage/Velqor.vst3/Contents/Resources/LICENSE.txt"

mkdir -p dist
archive="$PWD/dist/Velqor-$version-windows-x64.zip"
rm -f "$archive"
(cd "$stage" && cmake -E tar cf "$archive" --format=zip Velqor.vst3)
echo "$archive"
