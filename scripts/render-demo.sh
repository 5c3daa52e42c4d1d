#!/usr/bin/env bash
# The main job: builds the renderer and the plug-in bundle, then runs the bundled demo file
# through a factory preset. Usage: scripts/render-demo.sh [program] [build-dir]
# The result is written to <build-dir>/demo/demo-out.wav.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-3}
build=${2:-$here/build}
"$here/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# Settings that change no result, only the time to the first sound (as CI builds): sources
# compiled in batches, line tables only for GCC (its code does not depend on the debug level),
# and lld where it is installed.
fast=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
if command -v ld.lld >/dev/null 2>&1; then
  fast+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
         -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${fast[@]}"
fi
cmake --build "$build" -j "$jobs" --target vortigan-render demo_audio
"$build/tools/render/vortigan-render" --list-programs
"$build/tools/render/vortigan-render" -p "$program" "$build/demo/demo.wav" "$build/demo/demo-out.wav"
echo "Wrote $build/demo/demo-out.wav"
