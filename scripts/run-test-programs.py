#!/usr/bin/env python3
"""Runs every GoogleTest program that ctest knows in a build folder whole, as ctest would run each
of its tests: same folder, same environment (VORTIGAN_HOME, TZ), several at a time, a program with
a test that must run alone (RUN_SERIAL) alone after the others. Counts the cases that ran, passed,
failed and were skipped (GTEST_SKIP), names the skipped ones, and says which tests it did not run.

Usage: run-test-programs.py BUILD [--label-exclude L] [--costs FILE] [--shards]
                            [--against GCC_BUILD [--may-skip 'CASE: why' ...]] [--meanwhile CMD ...]

--label-exclude L  tests with a label that matches L are left out (another step of the job runs
              them); they are counted.
--costs FILE  ctest's times of each test (Testing/Temporary/CTestCostData.txt of a build that ran
              them; default: the build's own): the programs start longest first, so that the
              longest does not start late and run on alone.
--shards      a program longer than an eighth of the whole (by --costs) is run in as many parts
              (GoogleTest's shards, each a process that runs its share of the cases) as keep the
              processors evenly busy.
--against GCC_BUILD  the gcc job's build folder, after scripts/test.sh ran its tests there (ctest's
              results in Testing/ctest-results.xml): a case that ran there and is skipped here, or
              not run here at all, fails this run.
--may-skip 'CASE: why'  a case this job may skip although the gcc job ran it, and why.
--meanwhile CMD  a shell command run at the lowest priority (nice 19) while the programs that need
              not run alone run, in the processor time they leave (the long tail of the longest, a
              test waiting on a pipe or the display); it ends before a program that must run alone
              starts. Its output is shown when it has ended; its failure fails this run. Repeatable:
              one after another, in the order given.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

# Where scripts/test.sh has ctest write its results (--output-junit), in the build folder.
CTEST_RESULTS = os.path.join("Testing", "ctest-results.xml")

ap = argparse.ArgumentParser()
ap.add_argument("build")
ap.add_argument("--label-exclude")
ap.add_argument("--costs")
ap.add_argument("--shards", action="store_true")
ap.add_argument("--against")
ap.add_argument("--may-skip", action="append", default=[])
ap.add_argument("--meanwhile", action="append", default=[])
args = ap.parse_args()
may_skip = {}
for m in args.may_skip:
    case, sep, why = m.partition(": ")
    if not sep or not why.strip():
        sys.exit(f"--may-skip '{m}': give the case and why, as 'CASE: why'")
    may_skip[case] = why


def list_tests(build):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         stdout=subprocess.PIPE).stdout
    return json.loads(out)["tests"]


def props_of(t):
    return {p["name"]: p["value"] for p in t.get("properties", [])}


def gtest_case(t):
    """The GoogleTest case a ctest test runs (its --gtest_filter=), or None."""
    for a in (t.get("command") or [])[1:]:
        if a.startswith("--gtest_filter="):
            return a[len("--gtest_filter="):]
    return None


tests = list_tests(args.build)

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
listed = {}  # (program, GoogleTest case) -> ctest test name
left_out = []  # tests with an excluded label
not_gtest = {}  # label (or "no label") -> names of the tests that are not GoogleTest cases
for t in tests:
    props = props_of(t)
    labels = props.get("LABELS") or []
    labels = labels if isinstance(labels, list) else [labels]
    if args.label_exclude and any(re.search(args.label_exclude, label) for label in labels):
        left_out.append(t["name"])
        continue
    case = gtest_case(t)
    if case is None:
        not_gtest.setdefault(", ".join(labels) or "no label", []).append(t["name"])
        continue
    c = t["command"]
    env = props.get("ENVIRONMENT") or []
    programs.setdefault(c[0], (list(env) if isinstance(env, list) else [env], props.get("WORKING_DIRECTORY")))
    program_cost[c[0]] = program_cost.get(c[0], 0.0) + cost.get(t["name"], 0.0)
    listed[(c[0], case)] = t["name"]
    if props.get("RUN_SERIAL"):
        serial.add(c[0])

# What the gcc job's ctest run did with each of its GoogleTest cases: ran (passed or failed),
# skipped, or neither (disabled, not run).
gcc_done = None
if args.against:
    path = os.path.join(args.against, CTEST_RESULTS)
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        sys.exit(f"no results of ctest's run in {args.against} ({e}): run scripts/test.sh there first")
    gcc_cases = {t["name"] for t in list_tests(args.against) if gtest_case(t) is not None}
    gcc_done = {}
    for tc in root.iter("testcase"):
        name = tc.get("name")
        if name not in gcc_cases:
            continue
        if tc.find("skipped") is not None:
            gcc_done[name] = "skipped"
        elif tc.get("status") in ("run", "fail"):
            gcc_done[name] = "ran"
        else:
            gcc_done[name] = tc.get("status") or "not run"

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
results_dir = tempfile.TemporaryDirectory(prefix="run-test-programs-")


def read_results(path):
    """GoogleTest's XML results: {case: (outcome, skip message)}; outcome passed, failed, skipped
    or not run (a disabled case)."""
    cases = {}
    for suite in ET.parse(path).getroot().iter("testsuite"):
        for tc in suite.iter("testcase"):
            case = f"{suite.get('name')}.{tc.get('name')}"
            skipped = tc.find("skipped")
            if tc.get("status") != "run":
                cases[case] = ("not run", "")
            elif tc.find("failure") is not None:
                cases[case] = ("failed", "")
            elif skipped is not None or tc.get("result") == "skipped":
                msg = skipped.get("message", "") if skipped is not None else ""
                # "file:line\nmessage": the message says why.
                cases[case] = ("skipped", msg.split("\n", 1)[-1].strip())
            else:
                cases[case] = ("passed", "")
    return cases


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
        return item, False, 0.0, "not built", {}
    xml = os.path.join(results_dir.name, f"{os.path.basename(exe)}.{shard}.xml")
    try:
        r = subprocess.run([exe, "--gtest_brief=1", f"--gtest_output=xml:{xml}"], cwd=cwd or None, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LIMIT)
        ok, out = r.returncode == 0, r.stdout.decode("utf-8", "replace")
        if not ok:
            out += f"\nexit status {r.returncode}"
    except subprocess.TimeoutExpired as e:
        ok, out = False, (e.stdout or b"").decode("utf-8", "replace") + f"\nstill running after {LIMIT} s"
    try:
        cases = read_results(xml)
    except (OSError, ET.ParseError):
        cases = {}  # it ended before writing them
        if ok:
            ok, out = False, out + "\nno results written (--gtest_output)"
    return item, ok, time.monotonic() - t0, out, cases


bad = 0
outcome = {}  # (program, case) -> (outcome, skip message)


def report(results):
    global bad
    for (exe, shard, shards), ok, secs, out, cases in results:
        name = os.path.basename(exe) + (f" (part {shard + 1} of {shards})" if shards > 1 else "")
        for case, o in cases.items():
            outcome[(exe, case)] = o
        ran = sum(1 for o, _ in cases.values() if o != "not run")
        skipped = sum(1 for o, _ in cases.values() if o == "skipped")
        counts = (f"{ran} case{'s' if ran != 1 else ''} ran" + (f", {skipped} skipped" if skipped else "")
                  if cases else "no results")
        print(f"{'passed' if ok else 'FAILED'} {secs:7.1f} s  {name}{'  (alone)' if exe in serial else ''}  ({counts})",
              flush=True)
        if not ok:
            bad += 1
            tail = out.strip().splitlines()[-60:]
            print("\n".join("    " + line for line in tail), flush=True)


# The commands run meanwhile, one after another, their output into a file (a pipe left unread
# could fill and stop them).
meanwhile_out = tempfile.TemporaryFile()
meanwhile = None
if args.meanwhile:
    meanwhile = subprocess.Popen(["nice", "-n", "19", "sh", "-c", "status=0; for c in \"$@\"; do sh -c \"$c\" || status=1; done; exit $status",
                                  "meanwhile"] + args.meanwhile, stdout=meanwhile_out, stderr=subprocess.STDOUT)

with ThreadPoolExecutor(max_workers=jobs) as pool:
    todo = sorted((item for item in items if item[0] not in serial),
                  key=lambda item: (-program_cost[item[0]] / item[2], item[0], item[1]))
    report(sorted(pool.map(run, todo)))
meanwhile_failed = False
if meanwhile is not None:
    t0 = time.monotonic()
    meanwhile_failed = meanwhile.wait() != 0
    meanwhile_out.seek(0)
    sys.stdout.write(meanwhile_out.read().decode("utf-8", "replace"))
    print(f"meanwhile: {'FAILED' if meanwhile_failed else 'passed'} ({time.monotonic() - t0:.0f} s more after the "
          "programs that need not run alone)", flush=True)
report(map(run, sorted(item for item in items if item[0] in serial)))
results_dir.cleanup()

n = {k: 0 for k in ("passed", "failed", "skipped", "not run")}
for o, _ in outcome.values():
    n[o] += 1
ran = n["passed"] + n["failed"] + n["skipped"]
skips = sorted((listed.get(key, key[1]), os.path.basename(key[0]), msg)
               for key, (o, msg) in outcome.items() if o == "skipped")
if skips:
    print(f"Skipped ({len(skips)}):")
    for name, prog, msg in skips:
        print(f"    {name} ({prog}): {msg or 'no reason given'}")
# A listed case the programs did not report: a program that ended before writing its results (it
# failed above), or a disabled case (ctest does not run it either).
unreported = sorted(name for key, name in listed.items() if key not in outcome)
disabled = sorted(listed.get(key, key[1]) for key, (o, _) in outcome.items() if o == "not run")
print(f"{len(listed)} GoogleTest cases listed by ctest; {ran} ran: {n['passed']} passed, {n['failed']} failed, "
      f"{n['skipped']} skipped; not run: {len(disabled)} disabled, {len(unreported)} of programs that gave no results")
for name in disabled:
    print(f"    disabled: {name}")
extra = len([k for k in outcome if k not in listed])
if extra:
    print(f"{extra} cases ran that ctest does not list")
kinds = "; ".join(f"{len(names)} {'with label ' + label if label != 'no label' else 'without a label'} "
                  f"({', '.join(sorted(names)[:3])}{', ...' if len(names) > 3 else ''})"
                  for label, names in sorted(not_gtest.items()))
others = sum(len(v) for v in not_gtest.values())
print(f"Not run here: {others} ctest test{'s' if others != 1 else ''} that {'are' if others != 1 else 'is'} "
      "not a GoogleTest case"
      + (f": {kinds}" if kinds else "")
      + (f"; {len(left_out)} with a label matching '{args.label_exclude}', left to another step" if args.label_exclude else ""))

worse = 0
if gcc_done is None:
    print("Skips not compared with the gcc job's (no --against)")
else:
    here = {}
    for key, name in listed.items():
        here[name] = outcome.get(key, ("not run", ""))
    for name, done in sorted(gcc_done.items()):
        if done != "ran":
            continue
        now, msg = here.get(name, ("not a test of this build", ""))
        if now in ("passed", "failed"):
            continue
        if now == "skipped" and name in may_skip:
            print(f"ran in the gcc job, skipped here as this job may: {name} ({may_skip[name]})")
            continue
        print(f"RAN IN THE GCC JOB, {now.upper()} HERE: {name}" + (f" ({msg})" if msg else ""))
        worse += 1
    for c in sorted(c for c in may_skip if here.get(c, ("",))[0] != "skipped"):
        print(f"--may-skip names a case not skipped here: {c}")
    gcc_skipped = sum(1 for d in gcc_done.values() if d == "skipped")
    print(f"Against the gcc job's run ({len(gcc_done)} cases, {gcc_skipped} skipped there): {worse} that ran there "
          "skipped or not run here")
print(f"{len(programs)} test programs run whole, {bad} failed")
sys.exit(1 if bad or worse or meanwhile_failed else 0)
