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
#   built (the gcc job builds it).
# Usage: scripts/ci-hygiene.sh [build-dir]
# WHOLE_JOBS: programs run at a time (default: JOBS, else the number of processors).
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
python3 - "$json" "$build" <<'PY' || fail=1
import json, os, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor
tests = json.load(open(sys.argv[1]))["tests"]
# Programs of discovered GoogleTest cases: ctest runs them with a --gtest_filter of one case.
programs = {}
# Programs with a test that must run with no other beside it (RUN_SERIAL) run alone, last.
serial = set()
# What each test took when ctest last ran it in this build (nothing before a first run): the
# programs start longest first, so that the longest does not start late and run on alone.
cost = {}
try:
    with open(os.path.join(sys.argv[2], "Testing", "Temporary", "CTestCostData.txt")) as f:
        for line in f:
            if line.startswith("---"):
                break
            parts = line.split()
            if len(parts) == 3:
                cost[parts[0]] = float(parts[2])
except (OSError, ValueError):
    pass
program_cost = {}
for t in tests:
    cmd = t.get("command") or []
    if not any(a.startswith("--gtest_filter=") for a in cmd[1:]):
        continue
    program_cost[cmd[0]] = program_cost.get(cmd[0], 0.0) + cost.get(t["name"], 0.0)
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT") or []
    programs.setdefault(cmd[0], (list(env) if isinstance(env, list) else [env], props.get("WORKING_DIRECTORY")))
    if props.get("RUN_SERIAL"):
        serial.add(cmd[0])
# A whole program may take longer than one of its cases; this only stops one that hangs.
LIMIT = 900

def run(item):
    exe, (env_list, cwd) = item
    env = dict(os.environ)
    for e in env_list:
        k, _, v = e.partition("=")
        env[k] = v
    t0 = time.monotonic()
    if not os.access(exe, os.X_OK):
        return exe, False, 0.0, "not built"
    try:
        r = subprocess.run([exe, "--gtest_brief=1"], cwd=cwd or None, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=LIMIT)
        ok, out = r.returncode == 0, r.stdout.decode("utf-8", "replace")
        if not ok:
            out += f"\nexit status {r.returncode}"
    except subprocess.TimeoutExpired as e:
        ok, out = False, (e.stdout or b"").decode("utf-8", "replace") + f"\nstill running after {LIMIT} s"
    return exe, ok, time.monotonic() - t0, out

# As many at a time as the processors this may use, as ctest's -j $(nproc).
jobs = int(os.environ.get("WHOLE_JOBS") or os.environ.get("JOBS") or len(os.sched_getaffinity(0)) or 1)
bad = 0

def report(results):
    global bad
    for exe, ok, secs, out in results:
        name = os.path.basename(exe)
        print(f"{'passed' if ok else 'FAILED'} {secs:7.1f} s  {name}{'  (alone)' if exe in serial else ''}")
        if not ok:
            bad += 1
            tail = out.strip().splitlines()[-60:]
            print("\n".join("    " + line for line in tail))

with ThreadPoolExecutor(max_workers=jobs) as pool:
    todo = sorted((item for item in programs.items() if item[0] not in serial),
                  key=lambda item: (-program_cost.get(item[0], 0.0), item[0]))
    report(sorted(pool.map(run, todo)))
report(map(run, sorted(item for item in programs.items() if item[0] in serial)))
print(f"{len(programs)} test programs run whole, {bad} failed")
sys.exit(1 if bad else 0)
PY
cd "$here"
# "exception specification" is the C++ term, not a reference.
# The house style is the one .clang-format describes; a file that differs fails with the lines
# clang-format would change.
if ! git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.c' | xargs -0 clang-format --dry-run --Werror; then
  echo "the files above are not formatted as .clang-format says (run: git ls-files '*.cpp' '*.h' '*.hpp' '*.c' | xargs clang-format -i)"
  fail=1
fi
exit $fail
