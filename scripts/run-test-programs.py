#!/usr/bin/env python3
"""Runs every GoogleTest program that ctest knows in a build folder whole, as ctest would run each
of its tests: same folder, same environment (VORTIGAN_HOME, TZ), several at a time, a program with
a test that must run alone (RUN_SERIAL) alone after the others.

Usage: run-test-programs.py BUILD [--label-exclude L] [--costs FILE] [--shards]

--costs FILE  ctest's times of each test (Testing/Temporary/CTestCostData.txt of a build that ran
              them; default: the build's own): the programs start longest first, so that the
              longest does not start late and run on alone.
--shards      a program longer than an eighth of the whole (by --costs) is run in as many parts
              (GoogleTest's shards, each a process that runs its share of the cases) as keep the
              processors evenly busy.
"""
import argparse
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ap = argparse.ArgumentParser()
ap.add_argument("build")
ap.add_argument("--label-exclude")
ap.add_argument("--costs")
ap.add_argument("--shards", action="store_true")
args = ap.parse_args()

cmd = ["ctest", "--test-dir", args.build, "--show-only=json-v1"]
if args.label_exclude:
    cmd += ["-LE", args.label_exclude]
tests = json.loads(subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout)["tests"]

cost = {}
try:
    with open(args.costs or os.path.join(args.build, "Testing", "Temporary", "CTestCostData.txt")) as f:
        for line in f:
            if line.startswith("---"):
                break
            parts = line.split()
            if len(parts) == 3:
                cost[parts[0]] = float(parts[2])
except (OSError, ValueError):
    pass

# Programs of discovered GoogleTest cases: ctest runs them with a --gtest_filter of one case.
programs = {}
program_cost = {}
serial = set()
for t in tests:
    c = t.get("command") or []
    if not any(a.startswith("--gtest_filter=") for a in c[1:]):
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT") or []
    programs.setdefault(c[0], (list(env) if isinstance(env, list) else [env], props.get("WORKING_DIRECTORY")))
    program_cost[c[0]] = program_cost.get(c[0], 0.0) + cost.get(t["name"], 0.0)
    if props.get("RUN_SERIAL"):
        serial.add(c[0])

# As many at a time as the processors this may use, as ctest's -j $(nproc).
jobs = int(os.environ.get("WHOLE_JOBS") or os.environ.get("JOBS") or len(os.sched_getaffinity(0)) or 1)
total = sum(program_cost.values())
items = []  # (program, shard, shards)
for exe in programs:
    shards = 1
    if args.shards and total > 0 and exe not in serial:
        shards = max(1, round(program_cost[exe] / (total / (jobs * 4))))
    items += [(exe, i, shards) for i in range(shards)]

# A whole program may take longer than one of its cases; this only stops one that hangs.
LIMIT = 900


def run(item):
    exe, shard, shards = item
    env_list, cwd = programs[exe]
    env = dict(os.environ)
    for e in env_list:
        k, _, v = e.partition("=")
        env[k] = v
    if shards > 1:
        env["GTEST_TOTAL_SHARDS"] = str(shards)
        env["GTEST_SHARD_INDEX"] = str(shard)
    t0 = time.monotonic()
    if not os.access(exe, os.X_OK):
        return item, False, 0.0, "not built"
    try:
        r = subprocess.run([exe, "--gtest_brief=1"], cwd=cwd or None, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=LIMIT)
        ok, out = r.returncode == 0, r.stdout.decode("utf-8", "replace")
        if not ok:
            out += f"\nexit status {r.returncode}"
    except subprocess.TimeoutExpired as e:
        ok, out = False, (e.stdout or b"").decode("utf-8", "replace") + f"\nstill running after {LIMIT} s"
    return item, ok, time.monotonic() - t0, out


bad = 0


def report(results):
    global bad
    for (exe, shard, shards), ok, secs, out in results:
        name = os.path.basename(exe) + (f" (part {shard + 1} of {shards})" if shards > 1 else "")
        print(f"{'passed' if ok else 'FAILED'} {secs:7.1f} s  {name}{'  (alone)' if exe in serial else ''}",
              flush=True)
        if not ok:
            bad += 1
            tail = out.strip().splitlines()[-60:]
            print("\n".join("    " + line for line in tail), flush=True)


with ThreadPoolExecutor(max_workers=jobs) as pool:
    todo = sorted((item for item in items if item[0] not in serial),
                  key=lambda item: (-program_cost[item[0]] / item[2], item[0], item[1]))
    report(sorted(pool.map(run, todo)))
report(map(run, sorted(item for item in items if item[0] in serial)))
print(f"{len(programs)} test programs run whole, {len(tests)} tests, {bad} failed")
sys.exit(1 if bad else 0)
