#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 and caches the JUCE 8 and
# VST3 SDK sources outside the build tree. Safe to run again: finished steps are skipped.
set -euo pipefail

CACHE_DIR="${KELTO_CACHE_DIR:-$HOME/.cache/kelto-quon}"
JUCE_VERSION="8.0.6+ds-2"
VST3SDK_VERSION="3.7.10.14+~4.13.3-4"
mkdir -p "$CACHE_DIR"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake pkg-config dpkg-dev ninja-build
  libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev libgl-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-inter locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can show that value texts ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# Source packages only: the trixie suite is added as deb-src, never as a binary source,
# using the mirror the machine's own apt configuration already names.
SRC_LIST=/etc/apt/sources.list.d/kelto-quon-trixie-src.sources
ensure_trixie_sources() {
  if [ -f "$SRC_LIST" ]; then return; fi
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  if [ -z "$uri" ]; then
    echo "setup-deps: no Debian mirror found in the apt sources" >&2
    exit 1
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" |
    $SUDO tee "$SRC_LIST" >/dev/null
  $SUDO apt-get update -qq
}

JUCE_DIR="$CACHE_DIR/juce-8.0.6"
if [ ! -f "$JUCE_DIR/CMakeLists.txt" ]; then
  ensure_trixie_sources
  work=$(mktemp -d "$CACHE_DIR/juce-src.XXXXXX")
  (cd "$work" && apt-get source -qq "juce=$JUCE_VERSION")
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
  if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    echo "setup-deps: the JUCE source package did not unpack" >&2
    exit 1
  fi
  rm -rf "$JUCE_DIR"
  mv "$src" "$JUCE_DIR"
  rm -rf "$work"
fi

VST3_DIR="$CACHE_DIR/vst3sdk-3.7.10"
if [ ! -f "$VST3_DIR/CMakeLists.txt" ]; then
  ensure_trixie_sources
  work=$(mktemp -d "$CACHE_DIR/vst3sdk-src.XXXXXX")
  # The mirror lacks the .dsc, so apt exits non-zero after fetching the tarballs.
  (cd "$work" && apt-get source -qq --download-only "vst3sdk=$VST3SDK_VERSION") || true
  orig=$(find "$work" -maxdepth 1 -name 'vst3sdk_*.orig.tar.*' | head -n 1)
  if [ -z "$orig" ]; then
    echo "setup-deps: the VST3 SDK tarballs were not downloaded" >&2
    exit 1
  fi
  stage="$work/tree"
  mkdir -p "$stage"
  tar -xf "$orig" -C "$stage" --strip-components=1
  for part in base cmake pluginterfaces public-sdk; do
    tarball=$(find "$work" -maxdepth 1 -name "vst3sdk_*.orig-$part.tar.*" | head -n 1)
    if [ -z "$tarball" ]; then
      echo "setup-deps: VST3 SDK component $part is missing" >&2
      exit 1
    fi
    mkdir -p "$stage/$part"
    tar -xf "$tarball" -C "$stage/$part" --strip-components=1
  done
  ln -sfn public-sdk "$stage/public.sdk"
  rm -rf "$VST3_DIR"
  mv "$stage" "$VST3_DIR"
  rm -rf "$work"
fi

echo "setup-deps: JUCE at $JUCE_DIR"
echo "setup-deps: VST3 SDK at $VST3_DIR"
