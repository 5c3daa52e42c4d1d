#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing (needs root or sudo).
set -euo pipefail
pkgs=(cmake g++ ninja-build git pkg-config libgtest-dev libgmock-dev libbenchmark-dev libiberty-dev
      libpng-dev libsndfile1-dev unicode-data libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
      libx11-dev libxtst-dev xvfb xauth x11-utils clang libclang-rt-dev lld)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
