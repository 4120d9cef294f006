"""The real QuorvexSetup.exe on Wine, driven with real mouse and key input: what each page
shows, where each button leads, what lands on disk and how the program ends."""

import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine_gui  # noqa: E402

INSTALLER = "Quorvex安装程序"
FOLDER = "欢迎安装 Quorvex"
PROGRESS = "正在安装 Quorvex"
CONFIRM = "信息："
WIDTH, HEIGHT = 402, 288
NEXT, EXIT = (344, 231), (48, 231)  # the middles of the 80x30 buttons, client coordinates
CLASSIC, MODERN = (230, 196), (100, 196)  # on the radio buttons "经典风格" and "2.0风格"
PAGE_BLUE, FACE = (42, 65, 133), (6, 174, 219)
SETTINGS_NAME = "Quorvex设置.ini"  # Wine keeps file names in UTF-8 on the Linux side


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def whitish(c):
    return min(c) >= 200


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_gui.Session("installer").__enter__()
        cls.exe = cls.session.bin / "QuorvexSetup.exe"
        cls.drive_c = cls.session.prefix / "drive_c"
        cls.work = cls.session.artifacts / "runs"

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.settings = self.drive_c / SETTINGS_NAME
        self.settings.unlink(missing_ok=True)
        # Each run has a folder of its own holding a copy of the installer.
        self.folder = self.work / self.id().rsplit(".", 1)[-1]
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        shutil.copy(self.exe, self.folder / "QuorvexSetup.exe")

    def start(self):
        program = self.session.launch(self.folder / "QuorvexSetup.exe")
        self.addCleanup(program.kill)
        return program, self.session.window(INSTALLER, pid=program.pid)

    def buttons(self, window):
        return [c for c in self.session.children(window) if c["class"] == "Button"]

    def page_with_radios(self, program):
        return self.session.wait_until(
            lambda: next((w for w in self.session.windows() if w["pid"] == program.pid and w["title"] == INSTALLER
                          and len(self.buttons(w)) == 2), None),
            "the style page with its two radio buttons")

    def to_style(self, program, welcome):
        self.session.click(welcome, *NEXT)
        style = self.page_with_radios(program)
        self.session.wait_gone(welcome)
        return style

    def to_folder(self, program, style):
        self.session.click(style, *NEXT)
        folder = self.session.window(FOLDER, pid=program.pid)
        self.session.wait_gone(style)
        return folder

    def settings_text(self):
        return self.settings.read_bytes().decode("gbk") if self.settings.exists() else None

    def test_welcome_page_is_centred_and_drawn(self):
        program, welcome = self.start()
        left, top = (1024 - WIDTH) // 2, (768 - HEIGHT) // 2
        self.assertEqual(welcome["rect"], [left, top, left + WIDTH, top + HEIGHT])
        self.assertEqual(self.buttons(welcome), [], "the welcome page has no standard buttons")
        shot = self.session.settled_shot(welcome, self.session.artifacts / "welcome.png")
        at = lambda x, y: shot.pixel(x + welcome["client"][0] - welcome["rect"][0],
                                     y + welcome["client"][1] - welcome["rect"][1])
        region = lambda l, t, r, b: [at(x, y) for y in range(t, b) for x in range(l, r)]
        for point in [(200, 205), (390, 90), (5, 255), (250, 40), (30, 200)]:
            self.assertTrue(near(at(*point), PAGE_BLUE, 6), f"page blue at {point}: {at(*point)}; {shot.path}")
        # The banner: its cyan tile at the left, white letters of the name beside it.
        banner = region(0, 8, 216, 80)
        self.assertGreater(sum(near(c, FACE, 40) for c in banner), 1000, shot.path)
        self.assertGreater(sum(whitish(c) for c in region(70, 8, 216, 50)), 300, shot.path)
        # Four badges: a white ring round a cyan disc, at x = 32, 120, 208, 296.
        for x in (32, 120, 208, 296):
            badge = region(x, 96, x + 60, 156)
            self.assertGreater(sum(whitish(c) for c in badge), 300, f"badge at {x}; {shot.path}")
            self.assertGreater(sum(near(c, FACE, 40) for c in badge), 200, f"badge at {x}; {shot.path}")
        # White captions under them, and the two button faces with white words.
        for l, r in [(32, 96), (112, 192), (208, 272), (304, 352)]:
            self.assertGreater(sum(whitish(c) for c in region(l, 168, r, 192)), 20, f"caption {l}; {shot.path}")
        for l in (8, 304):
            face = region(l, 216, l + 80, 246)
            self.assertGreater(sum(near(c, FACE, 30) for c in face), 1500, f"face {l}; {shot.path}")
            self.assertGreater(sum(whitish(c) for c in face), 40, f"face {l}; {shot.path}")
        self.session.key("Escape")
        self.assertEqual(program.wait(), 0)

    def test_style_choice_is_written_when_the_style_page_is_left(self):
        other = "[其他]\r\n键=值\r\n"
        cases = [
            ("untouched", [], None, "[切换功能区]\r\n功能区状态=0\r\n"),
            ("classic", [CLASSIC], None, "[切换功能区]\r\n功能区状态=1\r\n"),
            ("classic then 2.0", [CLASSIC, MODERN], None, "[切换功能区]\r\n功能区状态=0\r\n"),
            ("over an earlier file", [], other + "[切换功能区]\r\n功能区状态=1\r\n",
             other + "[切换功能区]\r\n功能区状态=0\r\n"),
        ]
        for name, clicks, before, after in cases:
            with self.subTest(name):
                self.settings.unlink(missing_ok=True)
                if before is not None:
                    self.settings.write_bytes(before.encode("gbk"))
                program, welcome = self.start()
                style = self.to_style(program, welcome)
                radios = {b["title"]: b for b in self.buttons(style)}
                self.assertEqual(radios["2.0风格"]["check"], 1, radios)
                self.assertEqual(radios["经典风格"]["check"], 0, radios)
                for point in clicks:
                    self.session.click(style, *point)
                if clicks:
                    chosen = "经典风格" if clicks[-1] == CLASSIC else "2.0风格"
                    self.session.wait_until(
                        lambda: {b["title"]: b["check"] for b in self.buttons(style)}.get(chosen) == 1,
                        f"{chosen} selected")
                self.assertEqual(self.settings_text(), before, "nothing is written before next")
                folder = self.to_folder(program, style)
                self.assertEqual(self.settings_text(), after)
                self.session.key("Escape")
                self.assertEqual(program.wait(), 0)
                self.session.wait_gone(folder)

    def test_exit_asks_first_cancel_keeps_the_page_ok_ends(self):
        program, welcome = self.start()
        for answer in ("取消", "确定"):
            self.session.click(welcome, *EXIT)
            box = self.session.window(CONFIRM, pid=program.pid)
            buttons = {b["title"]: b for b in self.buttons(box)}
            self.assertEqual(sorted(buttons), ["取消", "确定"])
            statics = [c["title"] for c in self.session.children(box) if c["class"] == "Static"]
            self.assertIn("确认退出安装 Quorvex？", statics)
            self.assertFalse(self.session.refresh(welcome)["enabled"], "the page waits behind the box")
            b = buttons[answer]
            self.session.click(box, (b["rect"][0] + b["rect"][2]) // 2 - box["client"][0],
                               (b["rect"][1] + b["rect"][3]) // 2 - box["client"][1])
            self.session.wait_gone(box)
            if answer == "取消":
                self.session.wait_until(lambda: self.session.refresh(welcome)["enabled"],
                                        "the page to take input again")
                self.assertTrue(program.running())
        self.assertEqual(program.wait(), 0)
        self.assertIsNone(self.settings_text())

    def test_exit_on_the_folder_page_writes_nothing_more(self):
        program, welcome = self.start()
        folder = self.to_folder(program, self.to_style(program, welcome))
        written = self.settings_text()
        self.session.click(folder, *EXIT)
        box = self.session.window(CONFIRM, pid=program.pid)
        self.session.key("Return")  # OK is the default button
        self.assertEqual(program.wait(), 0)
        self.session.wait_gone(box)
        self.assertEqual(self.settings_text(), written)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["QuorvexSetup.exe"])

    def test_escape_on_each_page_ends_at_once(self):
        for page in ("welcome", "style", "folder"):
            with self.subTest(page):
                self.settings.unlink(missing_ok=True)
                program, window = self.start()
                if page != "welcome":
                    window = self.to_style(program, window)
                if page == "folder":
                    window = self.to_folder(program, window)
                written = self.settings_text()
                self.session.key("Escape")
                self.assertEqual(program.wait(), 0)
                self.assertEqual(self.settings_text(), written)
                self.assertEqual(written is not None, page == "folder")
                self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["QuorvexSetup.exe"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
