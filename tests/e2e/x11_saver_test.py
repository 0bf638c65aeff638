#!/usr/bin/python3
"""slidesaver on real X servers: Xvfb, and Xephyr inside it for two heads.

Each test starts the program as a user's system would, drives it with xdotool and
looks at the screen through ImageMagick's import. The slideshow's own pixels are
compared with `saverpack render` of the same saver, which runs the same engine without
a display.

Usage: x11_saver_test.py BUILD/bin   (holding slidesaver and saverpack)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops

BIN = None

# A saver without any text (no title page, no captions): its pixels are exact on every
# text engine. Wipe Left draws the first slide.
MANIFEST = """
SaverName = "Plain"
BackColor = "#203040"
FitToScreen = true
IntervalSeconds = 30
Sequential = true
Transitions = [9]
ShowTitle = false

[[Pictures]]
File = "pictures/hills.jpg"

[[Pictures]]
File = "pictures/tiles.bmp"
"""


# A host window of 200x150 that never paints itself, as a settings page or a
# screen-saver host gives one; prints its id and lives until it is killed.
HOST = """
import time
from Xlib import X, display
d = display.Display()
s = d.screen()
w = s.root.create_window(10, 10, 200, 150, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                         background_pixel=s.white_pixel, event_mask=X.KeyPressMask)
w.map()
d.sync()
print(w.id, flush=True)
while True:
    d.next_event()
"""


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


class XServer:
    """An X server on a free display number, ended with the test."""

    def __init__(self, *args, program="Xvfb", env=None):
        read, write = os.pipe()
        # -noreset: the server would otherwise start over each time its last client leaves.
        self.proc = subprocess.Popen([program, "-displayfd", str(write), "-nolisten", "tcp", "-noreset", *args],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError(f"{program} did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)

    def x(self, *args):
        return run(*args, env=self.env).stdout

    def screenshot(self, window="root"):
        png = tempfile.mktemp(suffix=".png")
        self.x("import", "-window", str(window), png)
        image = Image.open(png).convert("RGB")
        os.unlink(png)
        return image

    def windows_named(self, name):
        tree = self.x("xwininfo", "-root", "-tree")
        return [line for line in tree.splitlines() if f'"{name}"' in line]


def cursor_shown(server):
    """Whether the pointer shows a cursor with any visible pixel (XFixes)."""
    from Xlib import display
    from Xlib.ext import xfixes  # noqa: F401  (registers the extension's requests)
    d = display.Display(server.display)
    try:
        d.xfixes_query_version()
        image = d.xfixes_get_cursor_image(d.screen().root)
        return any(pixel >> 24 for pixel in image.cursor_image)
    finally:
        d.close()


def wait_for(predicate, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


class SaverFixture(unittest.TestCase):
    """A saver Plain beside a link to slidesaver, and its first slide as rendered."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="x11-saver-")
        run(os.path.join(BIN, "saverpack"), "demo", cls.dir)
        with open(os.path.join(cls.dir, "Plain.toml"), "w") as f:
            f.write(MANIFEST)
        run(os.path.join(BIN, "saverpack"), "build", os.path.join(cls.dir, "Plain.toml"), "-o",
            os.path.join(cls.dir, "Plain"))
        cls.program = os.path.join(cls.dir, "Plain")
        os.symlink(os.path.join(BIN, "slidesaver"), cls.program)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def rendered(self, width, height, window=None, preview=False):
        window = window or (width, height)
        out = os.path.join(self.dir, f"render-{width}x{height}-{window[0]}x{window[1]}-{preview}")
        args = [os.path.join(BIN, "saverpack"), "render", self.program, "--screen", f"{width}x{height}",
                "--window", f"{window[0]}x{window[1]}", "--ticks", "1", "-o", out]
        if preview:
            args.append("--preview")
        run(*args)
        return Image.open(os.path.join(out, "tick-001.png")).convert("RGB")

    def start(self, server, *args, env=None):
        return subprocess.Popen([self.program, *args], env=env or server.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)

    def assertSame(self, a, b):
        self.assertEqual(a.size, b.size)
        box = ImageChops.difference(a, b).getbbox()
        if box and os.environ.get("KEEP_SHOTS"):
            a.save(f"/tmp/shot-{self.id()}.png")
            b.save(f"/tmp/want-{self.id()}.png")
        self.assertIsNone(box, "pixels differ")

    def assertEnds(self, proc, code=0, seconds=10):
        try:
            proc.wait(seconds)
        except subprocess.TimeoutExpired:
            proc.kill()
            self.fail("the saver did not end")
        self.assertEqual(proc.returncode, code, proc.stderr.read())


def first_slide_shown(server, window="root"):
    """True once the first slide is up: the screen shows more than the background and has
    not changed for a second (the next slide is half a minute away)."""
    shots = []

    def settled():
        shot = server.screenshot(window)
        if shots and ImageChops.difference(shot, shots[-1]).getbbox() is not None:
            shots.clear()
        shots.append(shot)
        return len(shots) >= 5 and shot.getpixel((shot.width // 2, shot.height // 2)) != (0x20, 0x30, 0x40)

    def spaced():
        time.sleep(0.2)
        return settled()

    return wait_for(spaced, 20)


class FullScreen(SaverFixture):
    def setUp(self):
        self.server = XServer("-screen", "0", "640x480x24")

    def tearDown(self):
        self.server.stop()

    def test_shows_the_first_slide_as_rendered_and_ends_on_the_fourth_move(self):
        proc = self.start(self.server, "/s")
        self.assertTrue(first_slide_shown(self.server))
        self.assertSame(self.server.screenshot(), self.rendered(640, 480))
        self.assertEqual(len(self.server.windows_named("slidesaver")), 1)
        self.assertFalse(cursor_shown(self.server), "the cursor is hidden while the saver runs")
        for i in range(3):
            self.server.x("xdotool", "mousemove", str(100 + 20 * i), "100")
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "three moves must not end the saver")
        self.server.x("xdotool", "click", "1")  # a click without movement neither
        time.sleep(0.3)
        self.assertIsNone(proc.poll())
        self.server.x("xdotool", "mousemove", "300", "300")
        self.assertEnds(proc)
        self.assertEqual(self.server.windows_named("slidesaver"), [])
        self.assertTrue(cursor_shown(self.server), "the cursor comes back")

    def test_a_paced_effect_shows_every_step_and_yields_to_a_key(self):
        proc = self.start(self.server, "--effect-seconds", "2", "/s")
        self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
        time.sleep(1.0)
        midway = self.server.screenshot()
        final = self.rendered(640, 480)
        self.assertIsNotNone(ImageChops.difference(midway, final).getbbox(), "a paced wipe is still under way")
        self.assertEqual(midway.getpixel((5, 240)), (0x20, 0x30, 0x40), "the wipe enters from the right")
        self.assertTrue(first_slide_shown(self.server))
        self.assertSame(self.server.screenshot(), final)
        proc.terminate()
        self.assertEnds(proc)
        # A key in the middle of a long paced effect ends the saver without waiting for it.
        proc = self.start(self.server, "--effect-seconds", "60", "/s")
        self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
        time.sleep(0.5)
        self.server.x("xdotool", "key", "a")
        self.assertEnds(proc, seconds=5)

    def test_any_key_ends_it(self):
        for key in ["a", "Tab", "F10", "alt"]:
            with self.subTest(key=key):
                proc = self.start(self.server, "/s")
                self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
                time.sleep(0.3)
                self.server.x("xdotool", "key", key)
                self.assertEnds(proc)

    def test_end_signals_end_it_cleanly(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                proc = self.start(self.server, "/s")
                self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
                proc.send_signal(sig)
                self.assertEnds(proc)
                self.assertEqual(self.server.windows_named("slidesaver"), [])

    def test_unreadable_files_still_give_a_window_that_ends_on_a_key(self):
        broken = os.path.join(self.dir, "Broken")
        os.symlink(os.path.join(BIN, "slidesaver"), broken)
        os.mkfifo(broken + ".epc")
        os.mkfifo(broken + ".epi")
        proc = subprocess.Popen([broken, "/s"], env=self.server.env, stderr=subprocess.PIPE, text=True)
        self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
        time.sleep(0.5)
        self.server.x("xdotool", "key", "space")
        self.assertEnds(proc)


class NoDisplay(SaverFixture):
    def test_a_display_that_cannot_be_opened_is_named(self):
        proc = subprocess.run([self.program, "/s"], env=dict(os.environ, DISPLAY=":4242"),
                              capture_output=True, text=True, timeout=10)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.strip().splitlines(), ["slidesaver: cannot open display :4242"])

    def test_an_effect_length_it_cannot_pace_is_refused_before_the_display(self):
        for args in (["--effect-seconds", "inf", "/s"], ["/s", "--effect-seconds=1e300"], ["/s", "--effect-seconds"]):
            proc = subprocess.run([self.program, *args], env=dict(os.environ, DISPLAY=":4242"),
                                  capture_output=True, text=True, timeout=10)
            self.assertEqual(proc.returncode, 2, args)
            lines = proc.stderr.strip().splitlines()
            self.assertEqual(len(lines), 1, proc.stderr)
            self.assertIn("--effect-seconds takes a number of seconds from 0 to 60", lines[0])


class TwoHeads(SaverFixture):
    """Xephyr inside Xvfb, with two screens joined by Xinerama: two heads side by side."""

    def setUp(self):
        self.outer = XServer("-screen", "0", "800x300x24")
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        self.outer.stop()

    def heads(self, *args):
        self.server = XServer("+xinerama", *args, program="Xephyr", env=self.outer.env)

    def test_the_second_head_is_black_while_the_saver_runs(self):
        self.heads("-screen", "320x240x24", "-screen", "320x240x24")
        proc = self.start(self.server, "/s")
        self.assertTrue(wait_for(lambda: len(self.server.windows_named("slidesaver")) == 2))
        self.assertTrue(first_slide_shown(self.server))
        shot = self.server.screenshot()
        self.assertEqual(shot.size, (640, 240))
        self.assertSame(shot.crop((0, 0, 320, 240)), self.rendered(320, 240))
        self.assertIsNone(shot.crop((320, 0, 640, 240)).getbbox(), "the second head must be black")
        # Input on the second head counts like input on the saver's own window.
        self.server.x("xdotool", "mousemove", "500", "100", "key", "x")
        self.assertEnds(proc)

    def test_a_primary_head_away_from_the_origin_gets_the_saver_there(self):
        # The first head, the primary one, lies right of the second.
        self.heads("-origin", "320,0", "-screen", "320x240x24", "-origin", "0,0", "-screen", "320x240x24")
        proc = self.start(self.server, "/s")
        self.assertTrue(first_slide_shown(self.server))
        shot = self.server.screenshot()
        self.assertSame(shot.crop((320, 0, 640, 240)), self.rendered(320, 240))
        self.assertIsNone(shot.crop((0, 0, 320, 240)).getbbox(), "the other head must be black")
        self.server.x("xdotool", "key", "q")
        self.assertEnds(proc)


class Hosted(SaverFixture):
    """A preview inside a host's window, and a window handed over by a screen-saver host."""

    def setUp(self):
        self.server = XServer("-screen", "0", "640x480x24")
        self.host = subprocess.Popen([sys.executable, "-c", HOST], env=self.server.env, stdout=subprocess.PIPE,
                                     text=True)
        self.host_id = int(self.host.stdout.readline())

    def tearDown(self):
        if self.host.poll() is None:
            self.host.kill()
        self.server.stop()

    def test_preview_draws_inside_the_host_and_ends_with_it(self):
        proc = self.start(self.server, "/p", hex(self.host_id))
        self.assertTrue(first_slide_shown(self.server, self.host_id))
        # The preview composes at the screen's size and scales that into the host.
        self.assertSame(self.server.screenshot(self.host_id), self.rendered(640, 480, (200, 150), preview=True))
        self.server.x("xdotool", "key", "--window", str(self.host_id), "a")  # input belongs to the host
        time.sleep(0.3)
        self.assertIsNone(proc.poll())
        self.host.kill()  # its connection closes, and its window goes with it
        self.assertEnds(proc)

    def test_preview_of_a_window_that_does_not_exist_ends_at_once(self):
        proc = self.start(self.server, "/p", str(self.host_id + 12345))
        self.assertEnds(proc, seconds=5)
        self.assertEqual(self.server.windows_named("slidesaver"), [])

    def test_a_hosts_window_is_drawn_into_at_its_size(self):
        env = dict(self.server.env, XSCREENSAVER_WINDOW=hex(self.host_id))
        proc = self.start(self.server, "/s", env=env)
        self.assertTrue(first_slide_shown(self.server, self.host_id))
        self.assertSame(self.server.screenshot(self.host_id), self.rendered(200, 150))
        self.assertEqual(self.server.windows_named("slidesaver"), [])  # no window of its own
        self.server.x("xdotool", "mousemove", "50", "50", "mousemove", "60", "60", "mousemove", "70", "70",
                      "mousemove", "80", "80", "key", "a")
        time.sleep(0.3)
        self.assertIsNone(proc.poll(), "input belongs to the host")
        proc.terminate()
        self.assertEnds(proc)


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
