#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing (needs root or sudo).
set -euo pipefail
# sox (with its MP3 format), lame, mpg123, ffmpeg, flac, oggenc (vorbis-tools) and opusenc
# (opus-tools) write the files from real writers that the renderer's tests read, and mpg123 and
# opusdec decode them beside it. The renderer tells libsndfile's MPEG decoder to keep quiet
# through its own header (libmpg123-dev), and decodes Ogg Vorbis and Opus itself (libogg-dev,
# libvorbis-dev, libopus-dev).
pkgs=(cmake g++ ninja-build git pkg-config libgtest-dev libgmock-dev libbenchmark-dev libiberty-dev
      libpng-dev libsndfile1-dev libmpg123-dev libogg-dev libvorbis-dev libopus-dev unicode-data libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
      libx11-dev libxtst-dev xvfb xauth x11-utils twm clang libclang-rt-dev lld clang-format
      sox libsox-fmt-mp3 lame mpg123 ffmpeg flac vorbis-tools opus-tools)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # apt's own output goes to a log shown only when something fails.
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  echo "Installing ${#missing[@]} missing package(s): ${missing[*]}"
  if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps.sh: installing the packages above failed" >&2
    exit 1
  fi
fi
