#!/usr/bin/env bash
# Checks that need no build of their own, over a configured build folder and the sources:
# - every ctest test has a time limit of at most 60 s;
# - every parameterised case has a name (no "N-byte object <...>" byte dumps);
# - no test name appears twice;
# - code, tests and scripts do not refer to the design documents.
# Usage: scripts/ci-hygiene.sh [build-dir]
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
cd "$here"
# "exception specification" is the C++ term, not a reference.
if git grep -nPi "(?<!exception )specification|per spec\b|\bPart [0-9]+\.[0-9]+|piece-0[0-9]" -- src tests tools bench scripts cmake resources ':!scripts/ci-hygiene.sh'; then
  echo "the lines above refer to the design documents"
  fail=1
fi
exit $fail
