#!/usr/bin/env bash
# Installs every system and npm package the build and the tests need.
# Safe to run again: apt-get and npm ci skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libwebkit2gtk-4.1-dev libasio-dev libspdlog-dev libcurl4-openssl-dev
  libssl-dev libbrotli-dev brotli nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth webkit2gtk-driver clang libclang-rt-14-dev clang-format clang-tidy python3 openssl
  nodejs imagemagick
  dbus at-spi2-core python3-pyatspi xdotool openbox
  librsvg2-bin icnsutils icoutils gzip file dpkg-dev lintian desktop-file-utils x11-utils strace fontconfig
  # the page's font stack: Roboto, Noto Sans, Arial/Courier New (Liberation), Noto Color Emoji
  fonts-roboto fonts-noto-core fonts-liberation2 fonts-noto-color-emoji
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

for dir in ui tests/peers; do
  if [ -f "$dir/package-lock.json" ] && [ ! -d "$dir/node_modules" -o "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done
