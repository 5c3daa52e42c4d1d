#!/usr/bin/env bash
# Configures, builds and runs every test (GCC, optimised, benchmarks built but not run).
# Usage: scripts/test.sh [build-dir [cmake options...]]
# A new build folder gets the settings that change no result, only the build time (as
# scripts/render-demo.sh): sources compiled in batches, line tables only for GCC (its code does
# not depend on the debug level), lld where it is installed; and test files compiled each alone,
# without the precompiled GoogleTest header, so that the build proves each includes what it uses
# (scripts/check-alone.py, in CI's hygiene job, then checks the files compiled in batches only),
# and optimised at -O1 (the code they test keeps -O2).
# Options given here come after them and win; a folder configured before keeps its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
"$here/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gen=()
# Each phase's time, for CI's log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
fast=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  fast=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DVORTIGAN_TEST_PCH=OFF
        -DVORTIGAN_TEST_OPTIMIZE=-O1)
  if command -v ld.lld >/dev/null 2>&1; then
    fast+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
           -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
  fi
fi
cmake -S "$here" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIGAN_BENCH=ON "${fast[@]}" "$@"
phase configure
cmake --build "$build" -j "$jobs"
phase build
# Each test also has its own 60 s limit; this one covers tests added without it. Each test's
# result (passed, failed, skipped) goes to <build>/Testing/ctest-results.xml, against which the
# other CI jobs' runs of the same cases are checked (scripts/run-test-programs.py --against).
rc=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 60 --output-junit Testing/ctest-results.xml || rc=$?
phase test
exit $rc
