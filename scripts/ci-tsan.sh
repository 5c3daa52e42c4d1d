#!/usr/bin/env bash
# The ThreadSanitizer CI build: clang -fsanitize=thread, -O1 with line tables, only the tests
# whose code runs on more than one thread and what they need: the validation suite (its
# main-thread-only sweeps over rates and formats left out), the host adapter, the editor's
# display with its spectrum hand-over, the base library's threads and atomics, the file door's
# writers on several threads (test_sys), the renderer's reader (test_render: libsndfile opens a
# stream on a thread of its own), and the test support's allocation counter. Any report fails the
# test that made it. The renderer plays on one thread. vortigan-edit plays its audio on a thread of its own (test_edit_x11, not run here:
# when its display's connection breaks, libX11's own locking trips a report in its main thread).
# Usage: scripts/ci-tsan.sh [build-dir [cmake options...]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-tsan}
shift || true
"$here/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gen=()
# Each phase's time, for CI's log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${gen[@]}" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DVORTIGAN_TSAN=ON -DVORTIGAN_ASSERTS=ON -DVORTIGAN_BENCH=OFF -DCMAKE_UNITY_BUILD=ON "$@"
phase configure
targets=(test_validation test_host_adapter test_effect_gui_display test_quarnel test_sys test_support_selftest test_render)
tbuild=()
for t in "${targets[@]}"; do tbuild+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${tbuild[@]}"
phase build
# BUILD_ONLY: the build alone (CI builds it ahead of the job, see .ci/run).
[ -n "${BUILD_ONLY:-}" ] && exit 0
# A report ends the process with exit code 66 at once. No suppressions: every report is ours
# to mend.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}
rc=0
# Only the tests of the targets built here (ctest lists the others as NAME_NOT_BUILT; the
# fuzz targets are not built).
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 60 -LE fuzz \
  -E '_NOT_BUILT$|^Validation/(AudioBuffers|AudioFormats|HostileInput)\.|^Rates\.' || rc=1
phase test
exit $rc
