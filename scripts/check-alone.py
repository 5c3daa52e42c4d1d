#!/usr/bin/env python3
"""Checks that every source file of the tree compiles on its own, as a build without batches
(no -DCMAKE_UNITY_BUILD=ON) compiles it: with the build's own command for it, but alone and without
the precompiled GoogleTest header, so a file that compiles only because a neighbour of its batch,
or the precompiled header, included what it uses fails here.

Usage: check-alone.py BUILD

BUILD is a configured build folder (its compile_commands.json). Each source of a batch is checked
with the batch's command, the batch replaced by the source; a test file's command loses the
precompiled header. A source whose command in the build is already its own (not in a batch, no
precompiled header) was compiled alone by the build itself and is not compiled again, nor is the
first source of a batch without a precompiled header (nothing comes before it). The check is the
compiler's -fsyntax-only: every error a compile would give, no code made.

It also fails when a tracked .c or .cpp file under src/, tools/, tests/ or bench/ is in no compile
command of the build, unless NOT_BUILT below names it with the reason.
WHOLE_JOBS: compiles at a time (default: JOBS, else the number of processors).
"""
import json
import os
import re
import resource
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# Tracked sources no build compiles, each with the reason.
NOT_BUILT = {
    "tools/fontgen/fontgen.cpp": "run by hand, as its first lines say, to remake "
                                 "src/platform/coregraphics/GlyphTable.inc, which the repository keeps",
}
FOLDERS = ("src/", "tools/", "tests/", "bench/")

if len(sys.argv) != 2:
    sys.exit(__doc__)
build = os.path.abspath(sys.argv[1])
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
db_path = os.path.join(build, "compile_commands.json")
try:
    with open(db_path) as f:
        db = json.load(f)
except (OSError, ValueError) as e:
    sys.exit(f"no compile commands in {build} ({e}); configure it first")

UNITY = re.compile(r"/Unity/unity_[0-9]+_(c|cxx)\.(c|cxx)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def batch_members(path):
    """The sources a batch includes, and whether it has nothing else (comments aside)."""
    members, only = [], True
    with open(path) as f:
        for line in f:
            m = INCLUDE.match(line)
            if m:
                members.append(m.group(1))
            elif line.strip() and not re.match(r"\s*(/\*.*\*/|//.*)$", line):
                only = False
    return members, only


def own_command(args, batch):
    """The command without its output, dependency file and precompiled header, checking only."""
    out = []
    pch = False
    i = 0
    while i < len(args):
        a = args[i]
        nxt = args[i + 1] if i + 1 < len(args) else ""
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a == batch:
            i += 1
            continue
        if a == "-include" and os.path.basename(nxt).startswith("cmake_pch"):
            pch = True
            i += 2
            continue
        # clang's form: -Xclang -include-pch -Xclang FILE, -Xclang -include -Xclang cmake_pch.hxx
        if a == "-Xclang" and nxt in ("-include-pch", "-include") and i + 3 < len(args):
            if nxt == "-include-pch" or os.path.basename(args[i + 3]).startswith("cmake_pch"):
                pch = True
                i += 4
                continue
        out.append(a)
        i += 1
    return out + ["-fsyntax-only"], pch


todo = {}  # (source, command, folder) -> whether the build gave it the precompiled header
built_alone = set()
seen = set()
for entry in db:
    args = entry.get("arguments") or shlex.split(entry["command"])
    path = entry["file"]
    if not os.path.isabs(path):
        path = os.path.join(entry["directory"], path)
    cmd, pch = own_command(args, entry["file"])
    batch = UNITY.search(path)
    members, only = batch_members(path) if batch else ([path], True)
    for n, src in enumerate(members):
        if not src.startswith(root + "/") or src.startswith(build + "/"):
            continue  # made by the build (the precompiled header's own files)
        rel = os.path.relpath(src, root)
        seen.add(rel)
        if not pch and only and n == 0:
            built_alone.add(rel)
            continue
        todo.setdefault((rel, tuple(cmd + [src]), entry["directory"]), pch)

# A source of several targets is checked once with each different command; one the build already
# compiled alone with some command is still checked with the others.
jobs = int(os.environ.get("WHOLE_JOBS") or os.environ.get("JOBS") or len(os.sched_getaffinity(0)) or 1)


def check(item):
    rel, cmd, cwd = item
    r = subprocess.run(list(cmd), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return item, r.returncode, r.stdout.decode("utf-8", "replace")


def first_errors(out, n=3):
    """The compiler's first n errors, each with the lines it gives before (where it was included)."""
    lines = out.splitlines()
    first = next((i for i, line in enumerate(lines) if "error:" in line), 0)
    while first > 0 and (lines[first - 1].startswith(("In file included from", "                 from "))
                         or lines[first - 1].endswith(":")):
        first -= 1
    keep = []
    errors = 0
    for line in lines[first:]:
        if "error:" in line:
            errors += 1
            if errors > n:
                break
        keep.append(line)
        if len(keep) >= 40:
            break
    while keep and keep[-1].endswith(":") and "error:" not in keep[-1]:
        keep.pop()  # the context of an error not shown
    return keep


t0 = time.monotonic()
failed = []
with ThreadPoolExecutor(max_workers=jobs) as pool:
    # Those without the precompiled header they had take longest: they start first.
    for item, rc, out in pool.map(check, sorted(todo, key=lambda k: (not todo[k], k))):
        if rc != 0:
            rel = item[0]
            failed.append(rel)
            how = "with the precompiled GoogleTest header" if todo[item] else "in a batch, after other files"
            print(f"does not compile on its own: {rel} (the build compiles it {how}; the compiler says:)",
                  flush=True)
            print("\n".join("    " + line for line in first_errors(out)), flush=True)

ls = subprocess.run(["git", "-C", root, "ls-files", "--", "*.c", "*.cpp"], stdout=subprocess.PIPE)
if ls.returncode != 0:
    sys.exit(f"cannot list the tracked sources of {root} (git ls-files failed)")
tracked = ls.stdout.decode().split("\n")
unbuilt = [t for t in tracked if t.startswith(FOLDERS) and t not in seen and t not in NOT_BUILT]
for t in unbuilt:
    print(f"in no compile command of {build}: {t} (build it, or name it in NOT_BUILT in {sys.argv[0]} with the reason)")
for t, why in sorted(NOT_BUILT.items()):
    if t in seen:
        print(f"named in NOT_BUILT but built: {t}")
        unbuilt.append(t)
    else:
        print(f"not built on purpose: {t} ({why})")

checked = {rel for rel, _, _ in todo}
cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{len(checked)} sources compiled alone (-fsyntax-only, {len(todo)} commands, {jobs} at a time) in "
      f"{time.monotonic() - t0:.0f} s ({cpu.ru_utime + cpu.ru_stime:.0f} s of processor time), "
      f"{len(built_alone - checked)} more compiled alone by the build itself; {len(failed)} failed, "
      f"{len(unbuilt)} not built")
sys.exit(1 if failed or unbuilt else 0)
