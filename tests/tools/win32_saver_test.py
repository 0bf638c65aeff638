#!/usr/bin/python3
"""The 32-bit slidesaver.scr under Wine, on the virtual display that scripts/test-win32
runs in: full screen, input, preview inside a host window, and a start by the short
(8.3) path. The slideshow's pixels are compared with the Linux `saverpack render` of the
same saver; the two builds render alike pixel for pixel (tests/tools/compare_renders.sh).

Usage: win32_saver_test.py LINUX_SAVERPACK WINE_RUN WINDOWS_BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops

import wine_support
from wine_support import ended, screenshot, start, wait_for, winpath

SAVERPACK = WIN_BIN = None
BACKGROUND = (0x20, 0x30, 0x40)

# No text (no title page, no captions): Wine's text is not FreeType's.
MANIFEST = """
SaverName = "Plain"
BackColor = "#203040"
FitToScreen = true
IntervalSeconds = 60
Sequential = true
Transitions = [9]
ShowTitle = false
Sound = "sounds/arpeggio.wav"

[[Pictures]]
File = "pictures/hills.jpg"
"""


def screen_size():
    return screenshot().size


def settled(crop=None):
    """True once the screen (or a part of it) shows a slide and stops changing."""
    last = [None]

    def check():
        shot = screenshot()
        if crop:
            shot = shot.crop(crop)
        same = last[0] is not None and ImageChops.difference(shot, last[0]).getbbox() is None
        last[0] = shot
        centre = shot.getpixel((shot.width // 2, shot.height // 2))
        return same and centre not in (BACKGROUND, (0, 0, 0), (255, 255, 255))

    return wait_for(check, 90)


class SaverUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="win32-saver-")
        subprocess.run([SAVERPACK, "demo", cls.dir], check=True, capture_output=True)
        with open(os.path.join(cls.dir, "Plain.toml"), "w") as f:
            f.write(MANIFEST)
        subprocess.run([SAVERPACK, "build", os.path.join(cls.dir, "Plain.toml"), "-o", os.path.join(cls.dir, "Plain")],
                       check=True, capture_output=True)
        shutil.copy(os.path.join(WIN_BIN, "slidesaver.scr"), os.path.join(cls.dir, "Plain.scr"))
        cls.width, cls.height = screen_size()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def rendered(self, name, width, height, window=None, preview=False):
        out = tempfile.mkdtemp(dir=self.dir)
        window = window or (width, height)
        args = [SAVERPACK, "render", os.path.join(self.dir, name), "--screen", f"{width}x{height}",
                "--window", f"{window[0]}x{window[1]}", "--ticks", "1", "-o", out]
        subprocess.run(args + (["--preview"] if preview else []), check=True, capture_output=True)
        return Image.open(os.path.join(out, "tick-001.png")).convert("RGB")

    def assertEnds(self, proc):
        ended(self, proc, 60)

    def assertSame(self, a, b):
        self.assertEqual(a.size, b.size)
        self.assertIsNone(ImageChops.difference(a, b).getbbox(), "pixels differ")

    def test_full_screen_shows_the_first_slide_and_ends_on_the_fourth_move(self):
        proc = start(winpath(os.path.join(self.dir, "Plain.scr")), "/s")
        self.assertTrue(settled(), "no slide on the screen")
        self.assertSame(screenshot(), self.rendered("Plain", self.width, self.height))
        # The system also sends a move message when the window appears under the pointer:
        # two moves of ours keep the saver, and it ends on the fourth message at the latest.
        for i in range(2):
            subprocess.run(["xdotool", "mousemove", str(100 + 30 * i), "100"], check=True)
            time.sleep(0.5)
        time.sleep(2)
        self.assertIsNone(proc.poll(), "fewer than four move messages must not end the saver")
        for i in range(2):
            subprocess.run(["xdotool", "mousemove", str(400 + 30 * i), "400"], check=True)
            time.sleep(0.5)
        self.assertEnds(proc)

    def test_a_key_ends_it(self):
        proc = start(winpath(os.path.join(self.dir, "Plain.scr")), "/s")
        self.assertTrue(settled())
        subprocess.run(["xdotool", "key", "space"], check=True)
        self.assertEnds(proc)

    def test_preview_lives_inside_the_host_and_ends_with_it(self):
        # Wine 8 does not show what one process draws into a child window that it made a
        # child of another process's window, so the pixels cannot be looked at here; the
        # window itself, its place and its styles can.
        stop = os.path.join(self.dir, "stop-preview")
        host = subprocess.Popen([wine_support.WINE_RUN, os.path.join(WIN_BIN, "saver_host.exe"), "preview",
                                 winpath(os.path.join(self.dir, "Plain.scr")), "200", "150", winpath(stop)],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
        self.addCleanup(host.stdout.close)
        self.assertTrue(host.stdout.readline().startswith("host "))
        time.sleep(25)  # the saver starts under qemu
        open(stop, "w").close()
        child = host.stdout.readline().split()
        self.assertEqual(child[:3], ["child", "TCaSaverForm", "200x150"])
        style = int(child[4], 16)
        WS_CHILD, WS_VISIBLE, WS_DISABLED = 0x40000000, 0x10000000, 0x08000000
        self.assertEqual(style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), WS_CHILD | WS_VISIBLE | WS_DISABLED)
        self.assertEqual(host.stdout.readline().strip(), "saver ended 0")
        self.assertEnds(host)

    def test_a_start_by_the_short_path_finds_the_savers_pictures_and_sound(self):
        for ext in [".epc", ".epi", ".wav", ".scr"]:
            shutil.copy(os.path.join(self.dir, "Plain" + ext), os.path.join(self.dir, "Ocean Sunset" + ext))
        probe = subprocess.run([wine_support.WINE_RUN, os.path.join(WIN_BIN, "saver_host.exe"), "short",
                                winpath(os.path.join(self.dir, "Ocean Sunset.scr"))],
                               capture_output=True, text=True, stdin=subprocess.DEVNULL)
        short = probe.stdout.strip()
        self.assertRegex(short, r"~", "Wine gives no short name")
        # Wine's trace of its sound calls shows which file the saver asks it to play.
        trace_path = os.path.join(self.dir, "winmm.log")
        with open(trace_path, "w") as trace:
            proc = subprocess.Popen([wine_support.WINE_RUN, short, "/s"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=trace, env={**os.environ, "WINEDEBUG": "+winmm"})
            self.assertTrue(settled(), "the saver started by its short name shows no slide")
            self.assertSame(screenshot(), self.rendered("Ocean Sunset", self.width, self.height))
            subprocess.run(["xdotool", "key", "space"], check=True)
            self.assertEnds(proc)
        with open(trace_path, errors="replace") as f:
            trace = f.read()
        wave = winpath(os.path.join(self.dir, "Ocean Sunset.wav")).replace("\\", "\\\\")
        self.assertIn(f'SoundName=L"{wave}"', trace, "the saver did not ask for its own sound by its long name")
        self.assertIn("fdwSound=00000009", trace, "the sound is not played looping and at once (SND_ASYNC | SND_LOOP)")
        self.assertIn("Chunk Found ckid=data", trace, "Wine found no wave data in the saver's sound")
        self.assertIn("pszSound='00000000' hmod=00000000 fdwSound=00000001", trace, "the sound was not stopped at the end")
        if f'Done playing=L"{wave}" => ko' in trace:
            print("\nWine has no sound device here: the saver's sound was found and read, but cannot be heard.",
                  flush=True)


if __name__ == "__main__":
    SAVERPACK, wine_support.WINE_RUN, WIN_BIN = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
