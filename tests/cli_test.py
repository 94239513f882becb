#!/usr/bin/env python3
"""The command line of every tool in the native bin folder, as people expect it:

- `--help` and `-h` print the full usage on standard output (the synopsis, "usage: TOOL ...",
  then more) with exit code 0 and nothing on standard error;
- `--version` prints "TOOL (TALVO add-on modules) VERSION", the version of the tree;
- a wrong command line (an unknown option, a missing value, a wrong count) prints the synopsis
  on standard error, nothing on standard output, with exit code 2.

A tool in the folder that the table below does not name fails the test, so that a new tool
comes with its cases.

  python3 tests/cli_test.py BIN_DIR VERSION
"""
import os
import subprocess
import sys
import tempfile

bin_dir, version = os.path.abspath(sys.argv[1]), sys.argv[2]

# Tool, the arguments before --help for the usage the wrong command lines print, and those
# wrong command lines. None of them gets as far as doing anything.
CASES = [
    ("capgen", [], [[], ["sample"], ["sample", "a", "b"], ["grow", "o"], ["synthetic", "--names"],
                    ["synthetic", "--names", "ten", "o"], ["synthetic", "--colours", "3", "o"]]),
    ("clpetal-bench", [], [[], ["--packages"], ["--packages", "x", "t"], ["--frobs", "3", "t"], ["t", "u"]]),
    ("clpetal-check", [], [[], ["--strict", "f"]]),
    ("clpetal-cli", [], [[], ["cap"], ["cap", "--template"], ["cap", "--templat", "t"],
                         ["a", "b", "--template", "t"]]),
    ("clpetal-gen", [], [[], ["grow"], ["capture", "m"], ["tree"], ["tree", "o", "--packages"],
                         ["tree", "o", "--packages", "-1"], ["tree", "o", "--depth", "3"]]),
    ("dbclimp-cli", [], [[], ["--dsn", "x"], ["--class-table", "c"], ["--dsn"], ["--dsn", "x", "--class-table", "c", "x"],
                         ["--dsn", "x", "--class-table", "c", "--lock-wait", "soon"],
                         ["--dsn", "x", "--class-table", "c", "--role", "=Name"],
                         ["--dsn", "x", "--class-table", "c", "--tables", "t"]]),
    ("dbclimp-gen", [], [[], ["samples"], ["sample", "x"], ["synthetic"], ["synthetic", "ten"],
                         ["synthetic", "0"], ["synthetic", "3", "4"]]),
    ("dodozed-cli", [], [[], ["play", "c"], ["--dump", "d"]]),
    ("dodozed-cli", ["replay"], [["replay"], ["replay", "c", "--dump"], ["replay", "c", "--dmp", "d"],
                                 ["replay", "c", "x"]]),
    ("dodozed-cli", ["export"], [["export"], ["export", "c"], ["export", "c", "--target"],
                                 ["export", "c", "--target", "d", "--colour", "x"]]),
    ("dodozed-cli", ["word"], [["word", "c"], ["word", "c", "--out"], ["word", "c", "--out", "a", "--trace", "b"],
                               ["word", "c", "--trace", "t", "--fail-at", "0"],
                               ["word", "c", "--out", "a", "--bold", "x"]]),
    ("dodozed-hostpages", [], [[], ["c"], ["c", "d", "--ext"], ["c", "d", "--pictures"], ["c", "d", "e"]]),
    ("dodozed_html_bench", [], [["--scale"], ["--scale", "big"], ["--runs", "3"]]),
    ("dodozed_replay_bench", [], [["--scale"], ["--scale", "0"], ["--runs", "3"], ["--scale", "1", "x"]]),
    ("function32", [], [[], ["--frob"], ["DirectoryExists", "-v"], ["DirectoryExists", "/", "-v", "twelve"]]),
    ("pwrite-pack", [], [[], ["body"], ["--source", "s"], ["--pack", "a", "b"], ["a", "b", "c"]]),
    ("sitecheck", [], [[], ["site", "--anchors"], ["site", "--deep"], ["site", "x"]]),
    ("sndserv-wave", [], [[], ["tone"], ["hum", "o"], ["tone", "o", "--rate"], ["tone", "o", "--rate", "fast"],
                          ["tone", "o", "--loud", "3"], ["info", "a", "b"], ["craft", "nosuchkind", "o"],
                          ["craft", "list", "x"]]),
    ("wmfgen", [], [[], ["c"], ["c", "d", "e"], ["--colour", "c", "d"]]),
]

faults = []


def fault(text):
    faults.append(text)


work = tempfile.mkdtemp(prefix="cli-test.")


def run(tool, args):
    p = subprocess.run([os.path.join(bin_dir, tool)] + args, cwd=work, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


tools = sorted(f for f in os.listdir(bin_dir)
               if os.path.isfile(os.path.join(bin_dir, f)) and os.access(os.path.join(bin_dir, f), os.X_OK)
               and not f.endswith("_test"))
for tool in tools:
    if tool not in {c[0] for c in CASES}:
        fault(f"{tool}: no cases in tests/cli_test.py")

for tool, before, wrong in CASES:
    name = " ".join([tool] + before)
    rc, help_out, err = run(tool, before + ["--help"])
    if rc != 0 or err or not help_out.startswith("usage: " + name):
        fault(f"{name} --help: exit code {rc}, standard error {err!r}, output {help_out[:80]!r}")
        continue
    synopsis = help_out.split("\n\n")[0] + "\n"
    if len(help_out) <= len(synopsis) + 1:
        fault(f"{name} --help: the synopsis alone")
    if run(tool, before + ["-h"]) != (0, help_out, ""):
        fault(f"{name} -h differs from --help")
    rc, out, err = run(tool, before + ["--version"])
    if (rc, out, err) != (0, f"{tool} (TALVO add-on modules) {version}\n", ""):
        fault(f"{name} --version: exit code {rc}, {out!r}, {err!r}")
    for args in wrong:
        rc, out, err = run(tool, args)
        if rc != 2 or out or synopsis not in err:
            fault(f"{tool} {' '.join(args)}: exit code {rc}, output {out[:80]!r}, standard error {err[:200]!r}")

# function32 takes --help in the command's place only: after it, it is the command's argument.
rc, out, err = run("function32", ["DirectoryExists", "--help"])
if (rc, out) != (0, "result: 0\n"):
    fault(f"function32 DirectoryExists --help: exit code {rc}, {out!r}, {err!r}")

subprocess.run(["rm", "-rf", work])
for f in faults:
    print("FAIL:", f)
if faults:
    sys.exit(1)
print(f"command lines of {len(CASES)} tools and commands: ok")
