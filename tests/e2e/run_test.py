"""scripts/run.sh, the body of `make run`: its walk through the pages without a display,
tried on page_flow.exe (a stand-in with the installer's titles, sizes and buttons), and
its plain run on a display."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine_gui  # noqa: E402

RUN = wine_gui.ROOT / "scripts" / "run.sh"
# The colour page_flow paints each page, and the client origin in the outer rectangle.
PAGES = [("1-welcome.png", (240, 240, 240)), ("2-style.png", (220, 235, 250)), ("3-folder.png", (250, 235, 220))]
CLIENT_ORIGIN = (3, 22)


def read_png(path: Path):
    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
    done = subprocess.run([convert, str(path), "-depth", "8", "ppm:-"], capture_output=True, check=True)
    width, height, rgb = wine_gui.parse_ppm(done.stdout)
    return wine_gui.Screenshot(path, width, height, rgb)


class Run(unittest.TestCase):
    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(QUORVEX_WINEPREFIX=str(wine_gui._default_prefix()), QUORVEX_E2E_BIN=str(wine_gui._default_bin()))
        env.update(extra)
        return env

    def test_without_a_display_each_page_is_pictured(self):
        out = wine_gui._default_artifacts() / "run-walk"
        stale = out / "3-folder.png"
        stale.parent.mkdir(parents=True, exist_ok=True)
        stale.write_bytes(b"left from an earlier run")
        done = subprocess.run(["bash", str(RUN)], capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL,
                              env=self.env(QUORVEX_RUN_EXE=str(wine_gui._default_bin() / "page_flow.exe"),
                                           QUORVEX_RUN_OUT=str(out)))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(lines[:3], [str(out / name) for name, _ in PAGES])
        self.assertEqual(lines[3], "page_flow.exe ended with status 0")
        for name, colour in PAGES:
            with self.subTest(page=name):
                shot = read_png(out / name)
                self.assertEqual((shot.width, shot.height), (402, 288))
                self.assertEqual(shot.pixel(CLIENT_ORIGIN[0] + 200, CLIENT_ORIGIN[1] + 150), colour)

    def test_a_missing_program_is_named(self):
        done = subprocess.run(["bash", str(RUN)], capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL,
                              env=self.env(QUORVEX_RUN_EXE="/nonexistent/Setup.exe"))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("/nonexistent/Setup.exe", done.stderr)

    def test_with_a_display_the_program_runs_on_it_until_it_ends(self):
        with wine_gui.Session("run-display") as session:
            run = subprocess.Popen(["bash", str(RUN)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                                   env=self.env(DISPLAY=session.display,
                                                QUORVEX_RUN_EXE=str(session.bin / "one_window.exe")))
            try:
                # run.sh's own Wine desktop, on the display it was given, over ours.
                def desktop():
                    found = session._x("search", "--name", r"^quorvex-.* - Wine desktop$").split()
                    return [xid for xid in found if xid != session.desktop_xid]
                xids = wine_gui.poll(desktop, 20)
                self.assertTrue(xids, "no second Wine desktop on the display")
                self.assertIsNone(run.poll())
                # Escape goes to the active window of the focused desktop: one_window's,
                # once it is there; until then run.sh goes on waiting.
                def ended():
                    session._input("windowfocus", xids[0])
                    session._input("key", "Escape")
                    return run.poll() is not None or wine_gui.poll(lambda: run.poll() is not None, 0.5)
                self.assertTrue(wine_gui.poll(ended, 20), "run.sh still running")
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stdout.read(), "one_window.exe ended with status 0\n")
            finally:
                if run.poll() is None:
                    run.kill()
                    run.wait()
                run.stdout.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
