#!/usr/bin/env bash
# Checks that need no build of their own, over a configured build folder and the sources:
# - every ctest test has a time limit of at most 60 s;
# - every parameterised case has a name (no "N-byte object <...>" byte dumps);
# - no test name appears twice;
# - every C++ file is formatted as .clang-format says (clang-format --dry-run);
# - every test program that ctest knows passes when run whole, once, in one process (ctest runs
#   each test alone, which hides a test that depends on what an earlier one left behind). The
#   programs run as ctest runs them: same folder, same environment (VORTIGAN_HOME, TZ), several
#   at a time (the longest first, by the times of ctest's last run in that folder), a program
#   with a test that must run alone (RUN_SERIAL) alone after the others; this needs the folder
#   built and its tests run by scripts/test.sh (the gcc job): a case ctest ran there that is
#   skipped when its program runs whole fails, and the counts of cases run and skipped are shown;
# - every source file of the tree compiles on its own (scripts/check-alone.py: with its command
#   in the folder's build, alone rather than in a batch, without the precompiled GoogleTest
#   header), and every tracked source is built; at the lowest priority, while the test programs
#   run, in the processor time they leave.
# Usage: scripts/ci-hygiene.sh [build-dir]
# WHOLE_JOBS: programs run (and files compiled) at a time (default: JOBS, else the number of
# processors).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
fail=0
json=$(mktemp)
trap 'rm -f "$json"' EXIT
ctest --test-dir "$build" --show-only=json-v1 > "$json"
python3 - "$json" <<'PY' || fail=1
import json, sys, collections
tests = json.load(open(sys.argv[1]))["tests"]
bad = 0
names = collections.Counter(t["name"] for t in tests)
for t in tests:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    timeout = props.get("TIMEOUT")
    if timeout is None or float(timeout) > 60:
        print(f"no time limit of at most 60 s: {t['name']} (TIMEOUT={timeout})")
        bad += 1
    if "-byte object <" in t["name"]:
        print(f"parameterised case without a name: {t['name'][:100]}")
        bad += 1
for n, c in names.items():
    if c > 1:
        print(f"test name used {c} times: {n}")
        bad += 1
print(f"{len(tests)} tests listed, {bad} problem(s)")
sys.exit(1 if bad else 0)
PY
# The compiles of check-alone.py take the processor time the programs leave (the longest runs on
# alone at the end); it ends before a program that must run alone starts.
python3 "$here/scripts/run-test-programs.py" "$build" --against "$build" \
  --meanwhile "python3 $(printf %q "$here/scripts/check-alone.py") $(printf %q "$build")" || fail=1
cd "$here"
# "exception specification" is the C++ term, not a reference.
# The house style is the one .clang-format describes; a file that differs fails with the lines
# clang-format would change.
if ! git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.c' | xargs -0 clang-format --dry-run --Werror; then
  echo "the files above are not formatted as .clang-format says (run: git ls-files '*.cpp' '*.h' '*.hpp' '*.c' | xargs clang-format -i)"
  fail=1
fi
exit $fail
