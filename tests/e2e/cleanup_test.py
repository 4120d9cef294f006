"""Nothing a session starts outlives it: not when it closes, not when its Python process
is terminated, and what a killed one leaves is ended by the next."""

import os
import signal
import subprocess
import sys
import textwrap
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import wine_gui  # noqa: E402

# A session that starts one_window.exe, says its marker once the window is up, then waits.
HOLDER = textwrap.dedent("""
    import sys, time
    sys.path.insert(0, sys.argv[1])
    import wine_gui
    with wine_gui.Session(sys.argv[2]) as s:
        s.launch(s.bin / "one_window.exe", "--title", "held")
        s.window("held")
        print(s.marker, flush=True)
        time.sleep(120)
""")


def commands(marker):
    return [command for _, command in wine_gui.marked_processes(marker)]


class CleanUp(unittest.TestCase):
    def test_closing_ends_everything_it_started(self):
        session = wine_gui.Session("clean-up")
        with session:
            session.launch(session.bin / "one_window.exe", "--title", "left running")
            session.window("left running")
            running = commands(session.marker)
            # The search itself must see them, or the check after closing proves nothing.
            for name in ("one_window.exe", "explorer.exe", "probe.exe", "Xvfb"):
                self.assertTrue(any(name.lower() in c.lower() for c in running), (name, running))
        self.assertEqual(commands(session.marker), [])

    def test_an_ended_session_leaves_nothing(self):
        for how, signum in [("terminated", signal.SIGTERM), ("killed", signal.SIGKILL)]:
            with self.subTest(how=how):
                holder = subprocess.Popen([sys.executable, "-c", HOLDER, str(HERE), f"holder-{how}"],
                                          stdout=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL)
                try:
                    marker = holder.stdout.readline().strip()
                    self.assertTrue(any("one_window.exe" in c for c in commands(marker)))
                    holder.send_signal(signum)
                    holder.wait(timeout=30)
                finally:
                    if holder.poll() is None:
                        holder.kill()
                        holder.wait()
                    holder.stdout.close()
                if signum == signal.SIGKILL:
                    # A killed session cannot clean up: the next one does.
                    self.assertTrue(commands(marker))
                    wine_gui.reap_orphans()
                gone = wine_gui.poll(lambda: not commands(marker), 5)
                self.assertTrue(gone, commands(marker))


if __name__ == "__main__":
    unittest.main(verbosity=2)
