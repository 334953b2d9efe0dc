#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite: unit tests,
# the VST3 host test, Steinberg's validator and the CLAP host test, first under
# AddressSanitizer and UndefinedBehaviorSanitizer, then in the release build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_ROOT="${KELTO_BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc)"

bash "$ROOT/scripts/setup-deps.sh"
validator="$(bash "$ROOT/scripts/build-validator.sh")"

# The CLAP module is built from the unmodified clap-juce-extensions copy beside the project.
clap_dir="${KELTO_CLAP_EXTENSIONS_DIR:-}"
if [ -z "$clap_dir" ] && [ -d "$ROOT/../shared/vendor/clap-juce-extensions" ]; then
  clap_dir="$(cd "$ROOT/../shared/vendor/clap-juce-extensions" && pwd)"
fi

configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DKELTO_VST3_VALIDATOR="$validator" -DKELTO_CLAP_EXTENSIONS_DIR="$clap_dir" "$@" \
    >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  grep -E "^-- Kelto-Quon" "$dir.configure.log" || true
  cmake --build "$dir" -j"$JOBS" >"$dir.build.log" 2>&1 || { tail -80 "$dir.build.log"; exit 1; }
}

run_ctest() {
  # Tests run against a virtual display so that editor and font code behave as on a desktop.
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$1" --output-on-failure -j"$JOBS"
}

mkdir -p "$BUILD_ROOT"
configure_and_build "$BUILD_ROOT/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELTO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" run_ctest "$BUILD_ROOT/asan"

configure_and_build "$BUILD_ROOT/release" -DCMAKE_BUILD_TYPE=Release
run_ctest "$BUILD_ROOT/release"
