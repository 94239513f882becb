#!/usr/bin/env python3
"""The progress line of the long jobs, with standard error on a pseudo-terminal and off it.

On a terminal each job shows one line "TOOL: ..." rewritten with CR, a few times a second at
most, and takes it away at the end; a message box line starts on a line of its own. Off a
terminal the job writes nothing more than before. Either way its files and standard output are
the same.

  python3 tests/progress_test.py BIN_DIR SOURCE_DIR
"""
import filecmp
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import time

bin_dir, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="progress-test.")
sample = os.path.join(src, "dodozed", "samples", "nordwind.capture")
faults = []


def tool(name):
    return os.path.join(bin_dir, name)


def run(args, terminal):
    """Exit code, standard output, standard error (from the terminal's side when `terminal`),
    and the seconds taken."""
    start = time.monotonic()
    if not terminal:
        p = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return p.returncode, p.stdout, p.stderr, time.monotonic() - start
    master, slave = pty.openpty()
    p = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    err = b""
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not data:
            break
        err += data
    os.close(master)
    out = p.stdout.read()
    p.wait(timeout=120)
    return p.returncode, out, err, time.monotonic() - start


def check_line(name, err, seconds):
    """The progress on a terminal: frames of one line, each begun with CR, throttled; the line
    taken away before a box and at the end."""
    if not err.startswith(b"\r" + name.encode() + b": "):
        faults.append(f"{name}: no progress line on the terminal: {err[:120]!r}")
        return
    frames = [f for f in err.split(b"\r") if f.strip() and b"MessageBox:" not in f and f != b"\n"]
    if len(frames) > 8 + 5 * seconds:
        faults.append(f"{name}: {len(frames)} updates in {seconds:.1f} s")
    for m in re.finditer(rb"MessageBox:", err):
        if not re.search(rb"\r +\r$", err[:m.start()]):
            before = err[:m.start() + 40][-120:]
            faults.append(f"{name}: a box line does not start on a line of its own: {before!r}")
    tail = err.rsplit(b"\n", 1)[-1]
    if tail and not re.search(rb"\r +\r$", tail):
        faults.append(f"{name}: the line stays at the end: {tail[-120:]!r}")


# clpetal-cli on a generated tree: the same model file, and not a byte more on standard error
# off the terminal.
lib = os.path.join(work, "lib")
os.makedirs(lib)
shutil.copy(tool("pwrite.dat"), lib)
tree = os.path.join(work, "tree.cap")
subprocess.run([tool("clpetal-gen"), "tree", tree, "--packages", "600", "--diagrams", "3", "--classes", "5",
                "--output", "tree.ptl"], check=True, stdout=subprocess.DEVNULL)
cli = [tool("clpetal-cli"), tree, "--template", os.path.join(lib, "pwrite.dat")]
rc, out, err, _ = run(cli, False)
if (rc, out, err) != (0, b"", b""):
    faults.append(f"clpetal-cli off a terminal: exit code {rc}, {out!r}, {err!r}")
os.rename(os.path.join(lib, "tree.ptl"), os.path.join(work, "plain.ptl"))
rc, out, err, seconds = run(cli, True)
if rc != 0 or not filecmp.cmp(os.path.join(lib, "tree.ptl"), os.path.join(work, "plain.ptl"), shallow=False):
    faults.append(f"clpetal-cli on a terminal: exit code {rc}, or another model file")
check_line("clpetal-cli", err, seconds)

# The template missing: its box on a line of its own, the path beside it.
os.remove(os.path.join(lib, "pwrite.dat"))
rc, out, err, seconds = run(cli, True)
check_line("clpetal-cli", err, seconds)
if rc != 1 or b"cannot read the template " + os.path.join(lib, "pwrite.dat").encode() not in err:
    faults.append(f"clpetal-cli without a template: exit code {rc}, {err!r}")

# dodozed-hostpages and dodozed-cli export on the sample: the same folders and output.
for terminal in (False, True):
    host, site = os.path.join(work, f"host-{terminal}"), os.path.join(work, f"site-{terminal}")
    rc, out, err, seconds = run([tool("dodozed-hostpages"), sample, host], terminal)
    if rc != 0 or out or (err if not terminal else b""):
        faults.append(f"dodozed-hostpages (terminal: {terminal}): exit code {rc}, {out!r}, {err!r}")
    if terminal:
        check_line("dodozed-hostpages", err, seconds)
    rc, out, err, seconds = run([tool("dodozed-cli"), "export", sample, "--target", site, "--html-folder", host],
                                terminal)
    if rc != 0 or out != f"open: {site}/starthere.html\n".encode():
        faults.append(f"dodozed-cli export (terminal: {terminal}): exit code {rc}, {out!r}")
    if not terminal and err != b"MessageBox: TALVO Model Exporter: Export finished\n":
        faults.append(f"dodozed-cli export off a terminal: {err!r}")
    if terminal:
        check_line("dodozed-cli", err, seconds)
diff = subprocess.run(["diff", "-r", "-q", "-x", "*.docreferences", os.path.join(work, "host-False"),
                       os.path.join(work, "host-True")], capture_output=True, text=True)
if diff.returncode != 0:
    faults.append("dodozed-hostpages writes other files on a terminal: " + diff.stdout[:300])

# dbclimp-cli on the sample database: the same diagrams and answers.
odbc = os.path.join(work, "odbc")
dbclimp_tests = os.path.join(src, "dbclimp", "tests")
for terminal in (False, True):
    out_dir = os.path.join(work, f"eif-{terminal}")
    script = ('source "$1/odbc_env.sh"; source "$1/sample_args.sh"; dbclimp_odbc_env "$2"; '
              'exec "$3" --connect "Driver=SQLite3;Database=$4" "${SAMPLE_ARGS[@]}" --out "$5"')
    rc, out, err, seconds = run(["bash", "-c", script, "bash", dbclimp_tests, odbc, tool("dbclimp-cli"),
                                 tool("dbclimp-sample.db"), out_dir], terminal)
    if rc != 0 or not out.startswith(b"result: 1\n") or (err if not terminal else b""):
        faults.append(f"dbclimp-cli (terminal: {terminal}): exit code {rc}, {out[:80]!r}, {err[:200]!r}")
    if terminal:
        check_line("dbclimp-cli", err, seconds)
diff = subprocess.run(["diff", "-r", "-q", os.path.join(work, "eif-False"), os.path.join(work, "eif-True")],
                      capture_output=True, text=True)
if diff.returncode != 0:
    faults.append("dbclimp-cli writes other diagrams on a terminal: " + diff.stdout[:300])

shutil.rmtree(work)
for f in faults:
    print("FAIL:", f)
if faults:
    sys.exit(1)
print("progress lines: ok")
