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

# Source packages only, from Debian 13 (trixie), fetched through a private apt configuration
# under the cache: the system's own apt sources and lists stay exactly as they were. The
# mirror is the one the machine's own apt configuration already names.
APT_DIR="$CACHE_DIR/apt"
# Earlier versions of this script added a system-wide source entry; take back only that file.
OLD_SRC_LIST=/etc/apt/sources.list.d/kelto-quon-trixie-src.sources
if [ -f "$OLD_SRC_LIST" ]; then
  $SUDO rm -f "$OLD_SRC_LIST"
  echo "setup-deps: removed $OLD_SRC_LIST (source packages now come through a private apt configuration)"
fi
APT_OPTS=()
private_apt_ready=0
ensure_trixie_sources() {
  if [ "$private_apt_ready" -eq 1 ]; then return; fi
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
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s trixie main\n' "$uri" >"$APT_DIR/sources.list"
  APT_OPTS=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
    -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${APT_OPTS[@]}" update -qq
  private_apt_ready=1
}

# Prints the version to fetch: the pinned one while the suite still has it, else the newest
# version matching the pattern (with a one-line note), else nothing.
choose_version() {
  local package="$1" pinned="$2" pattern="$3"
  local versions
  versions=$(apt-cache "${APT_OPTS[@]}" showsrc "$package" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u)
  if printf '%s\n' "$versions" | grep -qxF "$pinned"; then
    echo "$pinned"
    return
  fi
  local newest
  newest=$(printf '%s\n' "$versions" | grep -E "$pattern" | sort -V | tail -n 1)
  if [ -n "$newest" ]; then
    echo "setup-deps: $package $pinned is gone from Debian 13, taking $newest" >&2
    echo "$newest"
  fi
}

# Upstream part of a Debian version: 8.0.6+ds-2 gives 8.0.6, 3.7.10.14+~4.13.3-4 gives 3.7.10.
upstream_of() {
  echo "$1" | sed -E 's/^[0-9]+://; s/[+~-].*$//' | cut -d. -f1-3
}

existing_tree() {
  # The newest cached tree of that prefix, if any.
  find "$CACHE_DIR" -maxdepth 1 -mindepth 1 -type d -name "$1*" -exec test -f '{}/CMakeLists.txt' ';' -print | sort -V | tail -n 1
}

if [ -z "$(existing_tree juce-8.0.)" ]; then
  ensure_trixie_sources
  version=$(choose_version juce "$JUCE_VERSION" '^8\.0\.')
  if [ -z "$version" ]; then
    echo "setup-deps: Debian 13 offers no JUCE 8.0.x source package; set KELTO_JUCE_DIR to a JUCE 8.0 tree" >&2
    exit 1
  fi
  work=$(mktemp -d "$CACHE_DIR/juce-src.XXXXXX")
  (cd "$work" && apt-get "${APT_OPTS[@]}" source -qq "juce=$version")
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
  if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
    echo "setup-deps: the JUCE source package did not unpack" >&2
    exit 1
  fi
  target="$CACHE_DIR/juce-$(upstream_of "$version")"
  rm -rf "$target"
  mv "$src" "$target"
  rm -rf "$work"
fi
JUCE_DIR=$(existing_tree juce-8.0.)

if [ -z "$(existing_tree vst3sdk-3.7.)" ]; then
  ensure_trixie_sources
  version=$(choose_version vst3sdk "$VST3SDK_VERSION" '^3\.7\.')
  if [ -z "$version" ]; then
    echo "setup-deps: Debian 13 offers no VST3 SDK 3.7.x source package" >&2
    exit 1
  fi
  work=$(mktemp -d "$CACHE_DIR/vst3sdk-src.XXXXXX")
  # The mirror lacks the .dsc, so apt exits non-zero after fetching the tarballs.
  (cd "$work" && apt-get "${APT_OPTS[@]}" source -qq --download-only "vst3sdk=$version") || true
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
  target="$CACHE_DIR/vst3sdk-$(upstream_of "$version")"
  rm -rf "$target"
  mv "$stage" "$target"
  rm -rf "$work"
fi
VST3_DIR=$(existing_tree vst3sdk-3.7.)

echo "setup-deps: JUCE at $JUCE_DIR"
echo "setup-deps: VST3 SDK at $VST3_DIR"
