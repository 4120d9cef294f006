"""The harness, tried on one_window.exe: placement, titles, real clicks and keys landing
where the harness says, screenshots, exit codes, failure messages; the prefix's font; the
probe's timed runs and writes the benchmark uses."""

import json
import os
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pages  # noqa: E402
import screenshot  # noqa: E402
import wine_gui  # noqa: E402

BACKGROUND = (32, 128, 192)
DOUBLE_CLICKED = (0, 160, 0)
MARK = (255, 0, 0)
RETURN = (255, 255, 0)
TAB = (255, 0, 255)
WIDTH, HEIGHT = 402, 288


class Harness(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_gui.Session("harness").__enter__()
        cls.one_window = cls.session.bin / "one_window.exe"

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, title, *args):
        program = self.session.launch(self.one_window, "--title", title, *args)
        self.addCleanup(program.kill)
        return program, self.session.window(title, pid=program.pid)

    def test_window_is_centred_and_titled_as_asked(self):
        # The title crosses bash, Wine's command line and X as UTF-8 and comes back intact.
        title = "窗口 居中 ✓"
        program, window = self.start(title)
        left, top = (1024 - WIDTH) // 2, (768 - HEIGHT) // 2
        self.assertEqual(window["rect"], [left, top, left + WIDTH, top + HEIGHT])
        self.assertEqual(window["title"], title)
        self.assertEqual(window["class"], "QuorvexOneWindow")
        self.assertEqual(window["pid"], program.pid)
        self.assertTrue(window["enabled"])
        client = window["client"]
        self.assertTrue(left < client[0] < client[2] < left + WIDTH, client)
        self.assertTrue(top < client[1] < client[3] < top + HEIGHT, client)
        self.assertEqual(self.session.children(window), [])

    def test_click_lands_on_the_client_point(self):
        _, window = self.start("click here")
        self.session.wait_pixel(window, 200, 150, BACKGROUND)
        self.session.click(window, 100, 50)
        shot = self.session.wait_pixel(window, 100, 50, MARK)
        # The mark is 7x7 around the click: its edges pin the mapping to the pixel.
        for dx, dy, colour in [(-3, 0, MARK), (3, 0, MARK), (0, -3, MARK), (0, 3, MARK),
                               (-4, 0, BACKGROUND), (4, 0, BACKGROUND), (0, -4, BACKGROUND),
                               (0, 4, BACKGROUND)]:
            point = self.session.to_root(window, 100 + dx, 50 + dy)
            self.assertEqual(shot.pixel(*point), colour, f"offset {dx},{dy}; {shot.path}")
        self.assertEqual(shot.pixel(*self.session.to_root(window, 200, 150)), BACKGROUND)

    def test_double_click_and_keys_reach_the_window(self):
        _, window = self.start("keys")
        for action, point, colour in [
            (lambda: self.session.key("Return", window=window), (5, 5), RETURN),
            (lambda: self.session.key("Tab", window=window), (5, 5), TAB),
            (lambda: self.session.double_click(window, 300, 200), (250, 100), DOUBLE_CLICKED),
        ]:
            action()
            self.session.wait_pixel(window, *point, colour, timeout=5)

    def test_exit_status_of_each_way_out(self):
        for how, code, expected in [("close", "5", 0), ("Escape", "7", 7), ("Escape", "-1", -1)]:
            with self.subTest(how=how, code=code):
                program, window = self.start(f"exit {how} {code}", "--exit", code)
                if how == "close":
                    self.session.probe.call("close", window["hwnd"])
                else:
                    self.session.key(how, window=window)
                self.assertEqual(program.wait(10), expected)
                self.session.wait_gone(window, 5)

    def test_wine_passes_on_the_low_byte_of_the_exit_code(self):
        # probe run gives its program's exit code to Wine, which gives Unix the low byte.
        title = "run -1"
        runner = subprocess.Popen(
            ["bash", str(wine_gui.WINE_RUN), str(self.session.bin / "probe.exe"), "--desktop",
             self.session.desktop, "run", str(self.one_window), "--title", title, "--exit", "-1"],
            env=self.session.env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.addCleanup(runner.kill)
        self.session.key("Escape", window=self.session.window(title))
        out, _ = runner.communicate(timeout=15)
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(records[-1]["exit"], -1)
        self.assertEqual(runner.returncode, 255)

    def test_failure_names_what_was_expected_and_the_screenshot(self):
        with self.assertRaises(wine_gui.HarnessError) as caught:
            self.session.window("no such window", timeout=0.2)
        message = str(caught.exception)
        self.assertIn("'no such window'", message)
        shot = Path(message.split("screenshot: ")[1].strip())
        self.assertTrue(shot.is_file(), message)
        self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_timed_runs_and_writes_report_what_happened(self):
        work = self.session.artifacts / "timed"
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        archive = work / "small.zip"
        body = b"timed extraction\r\n" * 1000
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("top/", b"")
            z.writestr("top/body.txt", body)
        dos = lambda path: "Z:" + str(path).replace("/", "\\")
        extractor = self.session.bin / "quorvex-payload.exe"
        # command, whether the probe succeeds, the program's exit status, what lands where.
        cases = [
            ("extract", ["time-run", extractor, "extract", dos(archive), dos(work / "out")], True, 0,
             work / "out" / "top" / "body.txt", body),
            ("extract a missing archive", ["time-run", extractor, "extract", dos(work / "none.zip"), dos(work / "o2")],
             True, 1, None, None),
            ("start a missing program", ["time-run", work / "none.exe"], False, None, None, None),
            ("write", ["time-write", archive, work / "copy.zip"], True, None, work / "copy.zip", archive.read_bytes()),
            ("write into a missing folder", ["time-write", archive, work / "no" / "copy.zip"], False, None, None, None),
            ("write a missing file", ["time-write", work / "none.zip", work / "copy2.zip"], False, None, None, None),
        ]
        for name, command, ok, status, lands, data in cases:
            with self.subTest(name):
                done, records = self.session.probe.call(*command)
                self.assertEqual(done, ok, records)
                if not ok:
                    self.assertIn("error", records[-1])
                    continue
                self.assertGreater(records[-1]["ms"], 0)
                if status is not None:
                    self.assertEqual(records[-1]["exit"], status, records)
                else:
                    self.assertEqual(records[-1]["bytes"], len(data), records)
                if lands:
                    self.assertEqual(lands.read_bytes(), data)


class Pictures(unittest.TestCase):
    def test_ppm_parsing(self):
        for header, body, expected in [
            (b"P6\n2 1\n255\n", bytes([1, 2, 3, 4, 5, 6]), bytes([1, 2, 3, 4, 5, 6])),
            (b"P6 # comment\n2 1 255\n", bytes([9, 8, 7, 6, 5, 4]), bytes([9, 8, 7, 6, 5, 4])),
            (b"P6\n1 1\n65535\n", bytes([0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03]), bytes([0xAB, 0xCD, 0xEF])),
        ]:
            with self.subTest(header=header):
                width, height, rgb = screenshot.parse_ppm(header + body)
                self.assertEqual(rgb, expected)
                self.assertEqual(width * height * 3, len(expected))

    def test_png_round_trip_through_imagemagick(self):
        out = Path(os.environ.get("QUORVEX_E2E_ARTIFACTS", "/tmp")) / "round-trip.png"
        out.parent.mkdir(parents=True, exist_ok=True)
        rgb = bytes(range(2 * 3 * 3)) + bytes([255, 0, 0] * 3)
        screenshot.write_png(out, 3, 3, rgb)
        back = screenshot.read_png(out)
        self.assertEqual((back.width, back.height, back.rgb), (3, 3, rgb))


class ReadingAProgressPage(unittest.TestCase):
    """pages.py's reading of a progress page, on pictures of one drawn here."""

    @staticmethod
    def page(bar=(), words=0):
        """A picture as saved: the page blue, the bar's rows painted from its left edge in
        (colour, width) runs, and the first `words` points of the caption white."""
        width, height = pages.SIZE
        rgb = bytearray(bytes(pages.PAGE_BLUE) * width * height)

        def paint(x, y, colour):
            i = 3 * ((y + pages.CLIENT_ORIGIN[1]) * width + x + pages.CLIENT_ORIGIN[0])
            rgb[i : i + 3] = bytes(colour)

        left, top, _, bottom = pages.BAR
        for y in range(top, bottom):
            x = left
            for colour, run in bar:
                for _ in range(run):
                    paint(x, y, colour)
                    x += 1
        l, t, r, b = pages.CAPTION
        for i in range(words):
            paint(l + i % (r - l), t + i // (r - l), (255, 255, 255))
        return screenshot.Screenshot(None, width, height, bytes(rgb))

    def test_bar_and_caption(self):
        green, trough, grey = (0, 160, 60), (250, 250, 250), (90, 90, 90)
        whole = pages.BAR[2] - pages.BAR[0]
        cases = [
            ("a full bar", [(green, whole)], True),
            ("half full", [(green, whole // 2), (trough, whole - whole // 2)], False),
            ("empty", [(trough, whole)], False),
            ("not drawn yet: the page's blue", [], False),
            ("two colours, neither white", [(green, whole // 2), (grey, whole - whole // 2)], False),
        ]
        for name, bar, full in cases:
            with self.subTest(name):
                self.assertEqual(pages.bar_full(self.page(bar), pages.PICTURED), full)
        for words, shown in [(0, False), (10, False), (300, True)]:
            with self.subTest(words=words):
                self.assertEqual(pages.caption_shown(self.page(words=words), pages.PICTURED), shown)


class Prefix(unittest.TestCase):
    def test_the_pages_face_is_drawn_with_the_cjk_font(self):
        done = subprocess.run(
            ["bash", str(wine_gui.WINE_RUN), str(wine_gui._default_bin() / "probe.exe"), "font", "微软雅黑"],
            capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
            env=dict(os.environ, QUORVEX_WINEPREFIX=str(wine_gui._default_prefix())))
        self.assertEqual(done.returncode, 0, done.stderr)
        font = json.loads(done.stdout.splitlines()[-1])
        # Without the replacement GDI falls back to some other face and reports that.
        self.assertEqual(font["face"], "微软雅黑", font)
        self.assertEqual(bytes.fromhex(font["face_ansi_hex"]).decode("gbk"), "微软雅黑")
        self.assertIn("WenQuanYi Micro Hei", font["families"])
        self.assertTrue(font["cjk_glyphs"], font)


if __name__ == "__main__":
    unittest.main(verbosity=2)
