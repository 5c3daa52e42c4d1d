#!/usr/bin/env bash
# The second CI build: clang with warnings as errors, AddressSanitizer + UBSan (any finding
# fails), assert() on, every library instrumented for libFuzzer. Runs every test (each program
# whole), then each fuzz target for its fixed number of inputs. Benchmarks are not built.
# Usage: scripts/ci-sanitize.sh [build-dir [cmake options...]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-sanitize}
shift || true
"$here/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gen=()
# Each phase's time, for CI's log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# -O1 keeps the sanitized tests fast enough without the build time of -O2. Line tables are
# all a sanitizer's report needs (file and line of every frame); full debug info only costs
# build time. A unity build (sources compiled in batches) builds the same code in less time.
# The test programs' own files are not optimised (-O0): half their compile time, a tenth more
# of their run time; the code they test keeps -O1.
CC=clang CXX=clang++ cmake -S "$here" -B "$build" "${gen[@]}" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DVORTIGAN_ASAN=ON -DVORTIGAN_FUZZ=ON -DVORTIGAN_WERROR=ON -DVORTIGAN_ASSERTS=ON -DVORTIGAN_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
  -DVORTIGAN_TEST_OPTIMIZE=-O0 "$@"
phase configure
cmake --build "$build" -j "$jobs"
phase build
# BUILD_ONLY: the build alone (CI builds it ahead of the job, see .ci/run).
[ -n "${BUILD_ONLY:-}" ] && exit 0
# New heap blocks are filled with 0xbe (not only their first 4 KB): a read of memory nobody
# wrote gives a wrong value that the tests see, instead of a lucky zero.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:max_malloc_fill_size=268435456:malloc_fill_byte=190:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The fuzz targets run even when a test failed, so one run shows both.
rc=0
# Every test runs under the sanitizers, each program whole (or in even parts, GoogleTest's shards)
# rather than a process for each case as ctest runs them: a sanitized process costs a tenth of a
# second or more to start and end. That each case passes alone, and within its time limit, is
# what the gcc job's ctest run checks. TEST_COSTS: ctest's times of another build's run of these
# tests (the gcc job's), by which the longest start first and split into parts. GCC_BUILD: the
# gcc job's build folder after its ctest run: a case that ran there and is skipped here fails.
costs=()
[ -n "${TEST_COSTS:-}" ] && costs=(--costs "$TEST_COSTS")
against=()
[ -n "${GCC_BUILD:-}" ] && against=(--against "$GCC_BUILD"
  --may-skip "FuzzMemory.HeapInUseStaysAsAfterTheFirstInputs: glibc's count of the heap in use, which AddressSanitizer's allocator does not keep")
WHOLE_JOBS=$jobs python3 "$here/scripts/run-test-programs.py" "$build" --label-exclude fuzz --shards "${costs[@]}" "${against[@]}" || rc=1
phase test
echo "Fuzz targets:"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 60 -L fuzz || rc=1
phase fuzz
exit $rc
