#!/usr/bin/env bash
# Installs what is needed, builds the Kelto-Quon VST3 and installs it into ~/.vst3, and the
# CLAP module into ~/.clap when clap-juce-extensions is at hand (see cmake/Clap.cmake).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KELTO_BUILD_DIR:-$ROOT/build/plugin}"

bash "$ROOT/scripts/setup-deps.sh"
# The CLAP module: a named checkout, the copy beside the project, or (KELTO_FETCH_CLAP=ON) fetched.
clap_args=()
if [ -n "${KELTO_CLAP_EXTENSIONS_DIR:-}" ]; then
  clap_args+=(-DKELTO_CLAP_EXTENSIONS_DIR="$KELTO_CLAP_EXTENSIONS_DIR")
elif [ -d "$ROOT/../shared/vendor/clap-juce-extensions" ]; then
  clap_args+=(-DKELTO_CLAP_EXTENSIONS_DIR="$(cd "$ROOT/../shared/vendor/clap-juce-extensions" && pwd)")
fi
if [ -n "${KELTO_FETCH_CLAP:-}" ]; then
  clap_args+=(-DKELTO_FETCH_CLAP="$KELTO_FETCH_CLAP")
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKELTO_BUILD_TESTS=OFF -DKELTO_BUILD_BENCHMARKS=OFF \
  "${clap_args[@]}"
targets=(KeltoQuon_VST3)
if grep -q '^KELTO_HAS_CLAP_MODULE:INTERNAL=ON$' "$BUILD/CMakeCache.txt"; then
  targets+=(KeltoQuon_CLAP)
fi
cmake --build "$BUILD" --target "${targets[@]}" -j"$(nproc)"

bundle="$BUILD/KeltoQuon_artefacts/Release/VST3/Kelto-Quon.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kelto-Quon.vst3"
cp -R "$bundle" "$HOME/.vst3/"
# The embedded interface font's licence travels with the modules.
font_license=$(sed -n 's/^KELTO_INTERFACE_FONT_LICENSE:FILEPATH=//p' "$BUILD/CMakeCache.txt")
if [ -f "$font_license" ]; then
  mkdir -p "$HOME/.vst3/Kelto-Quon.vst3/Contents/Resources"
  cp "$font_license" "$HOME/.vst3/Kelto-Quon.vst3/Contents/Resources/interface-font-license.txt"
fi
echo "Installed $HOME/.vst3/Kelto-Quon.vst3"

if [[ " ${targets[*]} " == *" KeltoQuon_CLAP "* ]]; then
  mkdir -p "$HOME/.clap"
  cp "$BUILD/KeltoQuon_artefacts/Release/CLAP/Kelto-Quon.clap" "$HOME/.clap/"
  if [ -f "$font_license" ]; then
    cp "$font_license" "$HOME/.clap/Kelto-Quon-interface-font-license.txt"
  fi
  echo "Installed $HOME/.clap/Kelto-Quon.clap"
fi
