#!/usr/bin/env bash
# Installs what is needed, builds the Kelto-Quon VST3 and installs it into ~/.vst3.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KELTO_BUILD_DIR:-$ROOT/build/plugin}"

bash "$ROOT/scripts/setup-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKELTO_BUILD_TESTS=OFF -DKELTO_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" --target KeltoQuon_VST3 -j"$(nproc)"

bundle="$BUILD/KeltoQuon_artefacts/Release/VST3/Kelto-Quon.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kelto-Quon.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kelto-Quon.vst3"
