"""The installer for `make run` (scripts/run.sh calls this):

    run_installer.py show EXE          on $DISPLAY, for a person, until it ends
    run_installer.py walk EXE FOLDER   on a private X server, walked through its pages like
                                       a user would, a picture of each page in FOLDER

Both use a Wine desktop of their own: the prefix's default desktop keeps the display it
was first made with, none if a test without X made it, and then no window can open on it.
The first two pages share their title; the style page is the one with two radio buttons
(child windows of class Button), the welcome page has none.
"""

import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine_gui  # noqa: E402

INSTALLER_TITLE = "Quorvex安装程序"
FOLDER_TITLE = "欢迎安装 Quorvex"
NEXT = (304 + 40, 216 + 15)  # the middle of the 80x30 next button, in client coordinates


def buttons(children):
    return sum(1 for c in children if c["class"] == "Button")


# name, title, what else tells the page from the one before, how to leave it.
# Installing is not built yet, so the walk ends on the folder page with Escape. Once it
# is: make the folder page leave by "next" (the install button is where next is) and add
# the progress and finished pages here; each gets its picture like the others.
PAGES = [
    ("welcome", INSTALLER_TITLE, lambda children: buttons(children) == 0, "next"),
    ("style", INSTALLER_TITLE, lambda children: buttons(children) == 2, "next"),
    ("folder", FOLDER_TITLE, None, "Escape"),
]


def walk(exe: Path, out: Path) -> int:
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("[0-9]-*.png"):
        old.unlink()
    with wine_gui.Session("failures", artifacts=out) as session:
        program = session.launch(exe)
        for number, (name, title, is_it, leave) in enumerate(PAGES, 1):
            def shown():
                for window in session.windows():
                    if window["title"] == title and window["pid"] == program.pid:
                        if is_it is None or is_it(session.children(window)):
                            return window
                return None

            window = session.wait_until(shown, f"the {name} page (a window titled {title!r})")
            shot = session.settled_shot(window, out / f"{number}-{name}.png")
            print(shot.path, flush=True)
            if leave == "next":
                session.click(window, *NEXT)
            else:
                session.key(leave, window=window)
        code = program.wait()
        print(f"{exe.name} ended with status {code}", flush=True)
        return code


def show(exe: Path, display: str) -> int:
    with wine_gui.Session("show", display=display) as session:
        program = session.launch(exe)
        code = program.wait(timeout=None)
        print(f"{exe.name} ended with status {code}", flush=True)
        return code


if __name__ == "__main__":
    args = sys.argv[1:]
    try:
        if len(args) == 2 and args[0] == "show" and os.environ.get("DISPLAY"):
            code = show(Path(args[1]), os.environ["DISPLAY"])
        elif len(args) == 3 and args[0] == "walk":
            code = walk(Path(args[1]), Path(args[2]))
        else:
            sys.exit("usage: run_installer.py show EXE (with $DISPLAY) | walk EXE FOLDER")
    except wine_gui.HarnessError as error:
        sys.exit(f"run: {error}")
    except KeyboardInterrupt:
        sys.exit(130)
    sys.exit(0 if code == 0 else 1)
