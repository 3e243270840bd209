#!/usr/bin/env bash
# Builds MORVELIAN.vst3 in Release and copies it to ~/.vst3, where Linux hosts look first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-dependencies.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVELIAN_BUILD_TESTS=OFF
cmake --build build/release --target Morvelian_VST3

bundle=build/release/Morvelian_artefacts/Release/VST3/MORVELIAN.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/MORVELIAN.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/MORVELIAN.vst3"
