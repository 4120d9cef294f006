#!/usr/bin/env python3
"""Whatever `quorvex-payload check` accepts, quorvex-payload.exe on Wine extracts whole: result 1
and exactly the archive's names and bytes, at the root of a drive: the shortest target
folder, so the longest names the check lets through must fit there. Each row of the table must also be accepted or refused as its name says.

Usage: check_property_test.py RUNNER EXE NATIVE_TOOL MAKE_TEST_ARCHIVE WORKDIR
RUNNER "" runs the native check alone (no Wine): the table's expectations only."""
import os
import shutil
import subprocess
import sys
import zipfile

runner, exe, native, make_archive, work = sys.argv[1:6]
sys.stdout.reconfigure(errors="backslashreplace")
prefix = os.environ.get("QUORVEX_WINEPREFIX", "")
drive_link = os.path.join(prefix, "dosdevices", "p:")
TIMEOUT = 120


def run(command):
    try:
        p = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, f"timed out after {TIMEOUT} s"
    except OSError as e:
        return None, str(e)
    return p.returncode, (p.stdout + p.stderr).decode("gbk", "backslashreplace").replace("\r", "")


def windows_path(path):  # Wine maps Z: to the Linux root
    return "Z:" + path.replace("/", "\\")


def listed(archive):
    """The archive's entries: GBK name (UTF-8 when flagged so) -> bytes, None for a folder."""
    entries = {}
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            name = info.orig_filename  # before zipfile cuts it at a zero byte
            if not info.flag_bits & 0x800:
                name = name.encode("cp437").decode("gbk", "backslashreplace")
            try:
                data = None if name.endswith("/") else z.read(info)
            except Exception as e:  # broken data: nothing on disk can match it
                data = f"unreadable: {e}"
            entries[name] = data
    return entries


def on_disk(root):
    found = {}
    for folder, folders, files in os.walk(os.fsencode(root)):
        relative = os.path.relpath(folder, os.fsencode(root))
        for name in folders + files:
            path = os.path.join(folder, name)
            key = os.path.normpath(os.path.join(relative, name)).decode("utf-8", "surrogateescape")
            if os.path.isdir(path):
                found[key + "/"] = None
            else:
                with open(path, "rb") as f:
                    found[key] = f.read()
    return found


def show(name):
    text = repr(name)
    return text if len(text) < 80 else f"{text[:40]}...{text[-30:]} ({len(name)} characters)"


def tree_problems(wanted, found):
    problems = [f"missing {show(n)}" for n in sorted(wanted.keys() - found.keys())]
    problems += [f"unlisted {show(n)}" for n in sorted(found.keys() - wanted.keys())]
    for name in sorted(wanted.keys() & found.keys()):
        if wanted[name] != found[name]:
            got = "folder" if found[name] is None else f"{len(found[name])} bytes"
            problems.append(f"{show(name)}: {got}, wanted {wanted[name]!r:.60}")
    return problems


def check_row(archive, drive):
    """Problems of one row and whether the native check accepted it."""
    status, out = run([native, "check", archive])
    accepted = status == 0
    problems = [] if status in (0, 1) else [f"native check: exit {status}: {out.strip()}"]
    if not runner:
        return accepted, problems
    status, out = run([runner, exe, "check", windows_path(archive)])
    if (status == 0) != accepted:
        problems.append(f"the .exe check says exit {status}, the native one {int(not accepted)}")
    if not accepted:
        return accepted, problems
    shutil.rmtree(drive, ignore_errors=True)
    os.makedirs(drive)
    if os.path.lexists(drive_link):
        os.remove(drive_link)
    os.symlink(drive, drive_link)
    status, out = run([runner, exe, "extract", windows_path(archive), "P:\\"])
    last = out.strip().splitlines()[-1:] or ["no output"]
    if status != 0 or last != ["result: 1"]:
        problems.append(f"extract: exit {status}, {last[0]}")
    problems += tree_problems(listed(archive), on_disk(drive))
    return accepted, problems


def main():
    shutil.rmtree(work, ignore_errors=True)
    table = os.path.join(work, "table")
    os.makedirs(table)
    if subprocess.run([make_archive, "--table", table]).returncode != 0:
        print("cannot make the table of archives")
        return 1
    rows = sorted(os.listdir(table))
    refused, failed = [], []
    try:
        for row in rows:
            accepted, problems = check_row(os.path.join(table, row), os.path.join(work, "drive", row))
            if accepted != row.startswith("ok-"):
                problems.insert(0, "accepted, wanted refused" if accepted else "refused, wanted accepted")
            if not accepted:
                refused.append(row)
            if problems:
                failed.append(row)
            verdict = "accepted" if accepted else "refused"
            print(f"{'FAIL' if problems else 'ok  '} {row}: {verdict}" + "".join(f"\n     {p}" for p in problems))
    finally:
        if runner and os.path.lexists(drive_link):
            os.remove(drive_link)
    print(f"{len(rows)} archives, {len(rows) - len(refused)} accepted, {len(refused)} refused: {', '.join(refused)}")
    print(f"{len(failed)} failed: {', '.join(failed)}" if failed else "all rows hold")
    return 1 if failed or not rows else 0


sys.exit(main())
