"""The real installer walked through every page, the install and the finish, with the
comctl32.dll that Windows loads without a common-controls 6 manifest (5.82): its subclass
functions 410-413 have ordinals and no names. Wine's own comctl32 names them, so the other
tests cannot see a binder that asks for them by name.

    comctl32_582.py STAND_IN WINE_COMCTL32 ORDINALS_EXE INSTALLER OUT

STAND_IN is built from Wine's exports (stand_in/exports.py) and forwards every one to
wine_comctl32.dll, a copy of Wine's comctl32 put beside it in the prefix's system folder
for the run. Wine prefers its builtin for a system DLL unless told otherwise, so only the
processes of this run, which get comctl32=n,b, load the stand-in. A second copy lies in the
installer's own folder, where a load by bare name would find it first: the installer
must take the system folder's.
"""

import contextlib
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent / "stand_in"))
import exports  # noqa: E402
import run_installer  # noqa: E402
import wine_gui  # noqa: E402

def put(path: Path, data: bytes) -> None:
    # By rename: a process that has the old file mapped keeps its pages.
    fresh = path.with_name(path.name + ".new")
    fresh.write_bytes(data)
    os.replace(fresh, path)


@contextlib.contextmanager
def stand_in_installed(system32: Path, stand_in: Path, wine: Path):
    target, real = system32 / "comctl32.dll", system32 / "wine_comctl32.dll"
    original = target.read_bytes()
    if original[0x40:0x50] != b"Wine builtin DLL":  # left by a run that was killed
        original = wine.read_bytes()
    put(real, wine.read_bytes())
    put(target, stand_in.read_bytes())
    try:
        yield
    finally:
        put(target, original)
        real.unlink(missing_ok=True)


def windows_path(path: Path) -> str:
    return "Z:" + str(path.resolve()).replace("/", "\\")


def loads(log: Path) -> list:
    """(stand-in path, program path) of each load of the stand-in the log holds."""
    if not log.exists():
        return []
    text = log.read_bytes().decode("utf-16-le")
    return [tuple(line.lower().split("\t")) for line in text.splitlines()]


def run_ordinals(exe: Path, out: Path, *args) -> None:
    # Into a file, not a pipe: a Wine service or desktop this run starts keeps its output
    # open as long as it lives.
    with open(out, "w+") as output:
        code = subprocess.run(["bash", str(wine_gui.WINE_RUN), str(exe), *args], stdout=output,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60).returncode
        output.seek(0)
        text = output.read().replace("\r", "")
    print(f"{exe.name} {' '.join(args)}:\n{text}", end="", flush=True)
    if code:
        raise wine_gui.HarnessError(f"{exe.name} {' '.join(args)} ended with {code}")


def main(stand_in: Path, wine: Path, ordinals: Path, installer: Path, out: Path) -> None:
    # The shape, as the loader reads it: Wine's exports, less the four names.
    expected = {n: None if n in exports.ORDINAL_ONLY else name
                for n, name in exports.exports(wine.read_bytes()).items()}
    if exports.exports(stand_in.read_bytes()) != expected:
        raise wine_gui.HarnessError(f"{stand_in} does not export what Wine's comctl32 does, "
                                    f"with 410-413 unnamed")

    # Wine's own: each subclass function's ordinal and name give the same address.
    out.mkdir(parents=True, exist_ok=True)
    run_ordinals(ordinals, out / "ordinals.txt")

    log = out / "loads.txt"
    log.unlink(missing_ok=True)
    # Native first, then builtin: a program with a common-controls 6 manifest (Wine's
    # explorer, the installed folder's window) is sent to the version 6 of the side-by-side
    # store, Wine's builtin; the rest get the system folder's, as on Windows.
    os.environ.update(WINEDLLOVERRIDES="comctl32=n,b", QUORVEX_COMCTL32_LOG=windows_path(log))
    system32 = wine_gui._default_prefix() / "drive_c" / "windows" / "system32"
    stand_in_path = r"c:\windows\system32\comctl32.dll"
    with stand_in_installed(system32, stand_in, wine):
        # What a program now gets from the system folder: the ordinals, no names.
        run_ordinals(ordinals, out / "ordinals-stand-in.txt", "--ordinal-only")
        if (stand_in_path, windows_path(ordinals).lower()) not in loads(log):
            raise wine_gui.HarnessError(f"{ordinals.name} did not load the stand-in: {loads(log)}")

        copy = run_installer.fresh_copy(installer, out / "install")
        (copy.parent / "comctl32.dll").write_bytes(stand_in.read_bytes())
        with wine_gui.Session("comctl32_582", artifacts=out) as session:
            code = run_installer.walk_once(session, copy, out)
        if code != 0:
            raise wine_gui.HarnessError(f"{copy.name} ended with status {code}")
    seen = {path for path, program in loads(log) if program == windows_path(copy).lower()}
    if "initcommoncontrolsex refused" in seen:
        raise wine_gui.HarnessError(f"{copy.name} asked InitCommonControlsEx for classes 5.82 does not know")
    if seen != {stand_in_path}:
        raise wine_gui.HarnessError(f"{copy.name} loaded {sorted(seen) or 'no stand-in'}, "
                                    f"not only the system folder's {stand_in_path}")
    print(f"{copy.name} walked to its finish with the stand-in from {stand_in_path}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    os.environ.setdefault("QUORVEX_WINEPREFIX", str(wine_gui._default_prefix()))
    try:
        main(*map(Path, sys.argv[1:]))
    except wine_gui.HarnessError as error:
        sys.exit(f"comctl32_582: {error}")
