#!/usr/bin/env bash
# Builds Steinberg's VST3 validator from the cached SDK source and prints its path.
set -euo pipefail
CACHE_DIR="${KELTO_CACHE_DIR:-$HOME/.cache/kelto-quon}"
SDK=$(find "$CACHE_DIR" -maxdepth 1 -mindepth 1 -type d -name 'vst3sdk-3.7.*' | sort -V | tail -n 1)
[ -n "$SDK" ] || { echo "build-validator: no VST3 SDK in $CACHE_DIR; run scripts/setup-deps.sh" >&2; exit 1; }
OUT="$CACHE_DIR/vst3-validator-build"
if [ ! -x "$OUT/bin/Release/validator" ]; then
  cmake -S "$SDK" -B "$OUT" -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_RUN_VST_VALIDATOR=OFF >"$OUT.log" 2>&1 ||
    { cat "$OUT.log" >&2; exit 1; }
  cmake --build "$OUT" --target validator -j"$(nproc)" >>"$OUT.log" 2>&1 || { tail -50 "$OUT.log" >&2; exit 1; }
fi
validator=$(find "$OUT/bin" -type f -name validator -perm -u+x | head -n 1)
[ -n "$validator" ] || { echo "build-validator: validator not built" >&2; exit 1; }
echo "$validator"
