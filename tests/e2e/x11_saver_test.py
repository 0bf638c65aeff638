#!/usr/bin/python3
"""slidesaver on real X servers: Xvfb, and Xephyr inside it for two heads.

Each test starts the program as a user's system would, drives it with xdotool and
looks at the screen through ImageMagick's import. The slideshow's own pixels are
compared with `saverpack render` of the same saver, which runs the same engine without
a display.

Usage: x11_saver_test.py BUILD/bin   (holding slidesaver and saverpack)
"""
import fcntl
import os
import random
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


# Holds the keyboard grabbed (as another program's menu or lock would) until it reads a
# line, then lets it go and says so.
GRAB_HOLDER = """
import sys
from Xlib import X, display
d = display.Display()
print(d.screen().root.grab_keyboard(True, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime), flush=True)
sys.stdin.readline()
d.ungrab_keyboard(X.CurrentTime)
d.sync()
print("released", flush=True)
sys.stdin.readline()
"""

# A window over the whole screen that raises itself whenever something covers it, as a
# second full-screen program would; counts its raises for SECONDS and prints the count.
KEEPS_ON_TOP = """
import select, sys, time
from Xlib import X, display
d = display.Display()
s = d.screen()
w = s.root.create_window(0, 0, s.width_in_pixels, s.height_in_pixels, 0, s.root_depth, X.InputOutput,
                         X.CopyFromParent, background_pixel=s.white_pixel, override_redirect=True,
                         event_mask=X.VisibilityChangeMask)
w.map()
d.sync()
raises = 0
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    if not d.pending_events():
        select.select([d], [], [], max(0, end - time.monotonic()))
        continue
    e = d.next_event()
    if e.type == X.VisibilityNotify and e.state != X.VisibilityUnobscured:
        w.raise_window()
        d.flush()
        raises += 1
print(raises, flush=True)
"""

# A window manager's frame around a top-level window (marked WM_STATE, as a manager marks
# the windows it manages) with a control inside; the focus is on the root window and no
# window is active. Prints the ids of frame, top-level window and control.
FRAMED = """
import time
from Xlib import X, display
d = display.Display()
s = d.screen()
def window(parent, x, y, w, h):
    win = parent.create_window(x, y, w, h, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                               background_pixel=s.white_pixel)
    win.map()
    return win
frame = window(s.root, 20, 20, 300, 200)
top = window(frame, 4, 20, 292, 176)
top.change_property(d.intern_atom("WM_STATE"), d.intern_atom("WM_STATE"), 32, [1, 0])
control = window(top, 10, 10, 50, 20)
s.root.delete_property(d.intern_atom("_NET_ACTIVE_WINDOW"))
d.set_input_focus(s.root, X.RevertToParent, X.CurrentTime)
d.sync()
print(frame.id, top.id, control.id, flush=True)
while True:
    time.sleep(60)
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
        # A run-time folder of its own: the user's locks (one full-screen saver, one sound)
        # are not shared with other test runs on the machine.
        self.runtime = tempfile.mkdtemp(prefix="x11-runtime-")
        # In the sanitizer build, the leak checker leaves alone what system libraries keep.
        lsan = "suppressions=%s:print_suppressions=0" % os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                                                     "lsan.supp")
        self.env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=self.runtime,
                        LSAN_OPTIONS=lsan)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)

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


def keyboard_taken(server):
    """Whether some client holds the keyboard grabbed: our own grab fails."""
    from Xlib import X, display
    d = display.Display(server.display)
    try:
        status = d.screen().root.grab_keyboard(True, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
        d.ungrab_keyboard(X.CurrentTime)
        d.sync()
        return status == X.AlreadyGrabbed
    finally:
        d.close()


def owner_shields(server):
    """The parents of the 32767x32767 input-only windows that lock a settings dialog's owner."""
    from Xlib import X, display, error
    d = display.Display(server.display)
    found = []

    def walk(window):
        for child in window.query_tree().children:
            try:
                g = child.get_geometry()
                if (g.width, g.height) == (32767, 32767) and child.get_attributes().win_class == X.InputOnly:
                    found.append(window.id)
                walk(child)
            except error.BadWindow:  # gone while we looked
                pass

    try:
        walk(d.screen().root)
        return found
    finally:
        d.close()


def segments_made_by(pids):
    """The System V shared-memory segments that these processes made, by id."""
    with open("/proc/sysvipc/shm") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    return {int(r[1]): {"marked": bool(int(r[2], 8) & 0o1000), "attached": int(r[6])}
            for r in rows if int(r[4]) in pids}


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
        # The same saver with a looping sound.
        with open(os.path.join(cls.dir, "Loud.toml"), "w") as f:
            f.write(MANIFEST.replace("ShowTitle = false", 'ShowTitle = false\nSound = "sounds/arpeggio.wav"'))
        run(os.path.join(BIN, "saverpack"), "build", os.path.join(cls.dir, "Loud.toml"), "-o",
            os.path.join(cls.dir, "Loud"))
        cls.loud = os.path.join(cls.dir, "Loud")
        os.symlink(os.path.join(BIN, "slidesaver"), cls.loud)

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

    def start(self, server, *args, env=None, program=None):
        return subprocess.Popen([program or self.program, *args], env=env or server.env, stdout=subprocess.DEVNULL,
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


class Keyboard(SaverFixture):
    """Full screen never runs while another program holds the keyboard."""

    def setUp(self):
        self.server = XServer("-screen", "0", "640x480x24")
        self.holder = subprocess.Popen([sys.executable, "-c", GRAB_HOLDER], env=self.server.env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.holder.stdout.readline().strip(), "0", "the holder has the keyboard")

    def tearDown(self):
        self.holder.kill()
        self.holder.wait()
        self.server.stop()

    def test_a_keyboard_held_elsewhere_ends_it_with_a_message(self):
        proc = self.start(self.server, "/s")
        try:
            _, errors = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            self.fail("the saver runs without its keyboard")
        self.assertEqual(proc.returncode, 1, errors)
        self.assertIn("keyboard", errors)
        self.assertEqual(self.server.windows_named("slidesaver"), [])

    def test_a_keyboard_let_go_in_time_is_taken(self):
        proc = self.start(self.server, "/s")
        self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
        self.holder.stdin.write("\n")
        self.holder.stdin.flush()
        self.assertEqual(self.holder.stdout.readline().strip(), "released")
        self.assertTrue(wait_for(lambda: keyboard_taken(self.server), 30), "the saver grabs the keyboard")
        self.assertIsNone(proc.poll())
        self.server.x("xdotool", "key", "a")
        self.assertEnds(proc)


class OnTop(SaverFixture):
    def setUp(self):
        self.server = XServer("-screen", "0", "640x480x24")

    def tearDown(self):
        self.server.stop()

    def test_a_second_full_screen_saver_ends_at_once(self):
        first = self.start(self.server, "/s")
        self.assertTrue(wait_for(lambda: self.server.windows_named("slidesaver")))
        second = self.start(self.server, "/s")
        self.assertEnds(second, seconds=30)
        self.assertEqual(len(self.server.windows_named("slidesaver")), 1)
        self.assertIsNone(first.poll())
        self.server.x("xdotool", "key", "a")
        self.assertEnds(first)

    def test_a_window_that_keeps_itself_on_top_is_not_fought_endlessly(self):
        proc = self.start(self.server, "/s")
        self.assertTrue(first_slide_shown(self.server))
        seconds = 3
        rival = run(sys.executable, "-c", KEEPS_ON_TOP, str(seconds), env=self.server.env, timeout=60)
        raises = int(rival.stdout)
        # Each of the rival's raises answers one of ours. A fight without pause makes
        # hundreds a second; spaced raises make a few.
        self.assertGreaterEqual(raises, 1, "the saver raises itself over a window that covers it")
        self.assertLess(raises, 20 * seconds)
        self.server.x("xdotool", "key", "a")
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
        self.assertEnds(proc, -signal.SIGTERM)

    def test_a_hosted_run_cleans_up_then_ends_by_the_hosts_signal(self):
        hosted = dict(self.server.env, XSCREENSAVER_WINDOW=hex(self.host_id))
        cases = [("hosted", ["/s"], hosted, self.host_id, -signal.SIGTERM),
                 ("full screen", ["/s"], self.server.env, "root", 0),
                 ("preview", ["/p", hex(self.host_id)], self.server.env, self.host_id, 0)]
        for what, args, env, window, code in cases:
            with self.subTest(what):
                before = self.server.screenshot(window).getpixel((100, 100))
                proc = self.start(self.server, *args, env=env)
                # Painted from the event loop, which catches the end signals.
                self.assertTrue(wait_for(lambda: self.server.screenshot(window).getpixel((100, 100)) != before))
                self.assertTrue(segments_made_by({proc.pid}))
                proc.terminate()
                self.assertEnds(proc, code)
                self.assertEqual(proc.stderr.read(), "")
                self.assertTrue(wait_for(lambda: not segments_made_by({proc.pid})), "no segment is left")


class NoSoundDevice(SaverFixture):
    """A saver with sound whose audio goes to a device that does not exist."""

    def setUp(self):
        self.server = XServer("-screen", "0", "320x240x24")
        self.host = subprocess.Popen([sys.executable, "-c", HOST], env=self.server.env, stdout=subprocess.PIPE,
                                     text=True)
        self.host_id = int(self.host.stdout.readline())
        self.env = dict(self.server.env, SDL_AUDIODRIVER="alsa", AUDIODEV="slidesaver-no-such-device")

    def tearDown(self):
        self.host.kill()
        self.host.wait()
        self.server.stop()

    def test_hosted_runs_say_nothing_and_full_screen_one_line(self):
        cases = [("hosted", dict(self.env, XSCREENSAVER_WINDOW=hex(self.host_id)), self.host_id, 0),
                 ("full screen", self.env, "root", 1)]
        for what, env, window, most in cases:
            with self.subTest(what):
                before = self.server.screenshot(window).getpixel((100, 100))
                proc = self.start(self.server, "/s", env=env, program=self.loud)
                # The sound starts before the background is painted.
                self.assertTrue(wait_for(lambda: self.server.screenshot(window).getpixel((100, 100)) != before))
                proc.terminate()
                proc.wait(10)
                lines = proc.stderr.read().splitlines()
                self.assertLessEqual(len(lines), most, lines)


class SoundLock(SaverFixture):
    """A host's copies share the user's one sound lock: the copy that holds it plays."""

    def setUp(self):
        self.server = XServer("-screen", "0", "320x240x24")
        self.host = subprocess.Popen([sys.executable, "-c", HOST], env=self.server.env, stdout=subprocess.PIPE,
                                     text=True)
        self.host_id = int(self.host.stdout.readline())
        self.lock = os.path.join(self.server.runtime, "slidesaver-sound.lock")
        self.audio = os.path.join(self.server.runtime, "audio.raw")
        self.env = dict(self.server.env, XSCREENSAVER_WINDOW=hex(self.host_id), SDL_AUDIODRIVER="disk",
                        SDL_DISKAUDIOFILE=self.audio)

    def tearDown(self):
        self.host.kill()
        self.host.wait()
        self.server.stop()

    def start_hosted(self, program):
        before = self.server.screenshot(self.host_id).getpixel((100, 100))
        proc = self.start(self.server, "/s", env=self.env, program=program)
        # The sound is asked for before the painted background reaches the screen.
        self.assertTrue(wait_for(lambda: self.server.screenshot(self.host_id).getpixel((100, 100)) != before))
        return proc

    def test_a_copy_started_while_the_lock_is_held_plays_once_it_is_let_go(self):
        held = os.open(self.lock, os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(held, fcntl.LOCK_EX)
        proc = self.start_hosted(self.loud)
        time.sleep(1.5)  # a retry or two, still refused
        self.assertFalse(os.path.exists(self.audio), "silent while another copy holds the sound")
        os.close(held)
        self.assertTrue(wait_for(lambda: os.path.exists(self.audio) and os.path.getsize(self.audio) > 0, 30))
        with open(self.lock) as f:  # now it holds the lock itself
            self.assertRaises(BlockingIOError, fcntl.flock, f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        proc.terminate()
        self.assertEnds(proc, -signal.SIGTERM)

    def test_a_saver_without_sound_takes_no_lock(self):
        proc = self.start_hosted(self.program)
        proc.terminate()
        self.assertEnds(proc, -signal.SIGTERM)
        self.assertFalse(os.path.exists(self.lock))


class SettingsOwner(SaverFixture):
    """The window that owns the settings dialog, locked while the dialog is open."""

    def setUp(self):
        self.server = XServer("-screen", "0", "1024x768x24")
        self.framed = subprocess.Popen([sys.executable, "-c", FRAMED], env=self.server.env, stdout=subprocess.PIPE,
                                       text=True)
        self.frame, self.top, self.control = map(int, self.framed.stdout.readline().split())

    def tearDown(self):
        self.framed.kill()
        self.framed.wait()
        self.server.stop()

    def dialog_shown(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Screen Saver Settings"],
                              env=self.server.env, capture_output=True).returncode == 0

    def test_neither_the_root_window_nor_a_managers_frame_owns_it(self):
        cases = [
            ("the focus on the root window", "/c", []),
            ("a control of a top-level window", f"/c:{self.control}", [self.top]),
            ("a top-level window in a frame", f"/c:{self.top}", []),
        ]
        for what, arg, owners in cases:
            with self.subTest(what):
                proc = self.start(self.server, arg)
                try:
                    self.assertTrue(wait_for(lambda: proc.poll() is not None or self.dialog_shown(), 30))
                    self.assertIsNone(proc.poll(), "the dialog is open")
                    self.assertEqual(owner_shields(self.server), owners)
                finally:
                    proc.kill()
                    proc.wait()


class SharedMemory(SaverFixture):
    """The pixels' shared-memory segment goes with the process, however it ends."""

    def setUp(self):
        self.server = XServer("-screen", "0", "640x480x24")
        self.host = subprocess.Popen([sys.executable, "-c", HOST], env=self.server.env, stdout=subprocess.PIPE,
                                     text=True)
        self.host_id = int(self.host.stdout.readline())
        self.pids = set()

    def tearDown(self):
        for shmid in segments_made_by(self.pids):  # what a failure left is not left on the machine
            subprocess.run(["ipcrm", "-m", str(shmid)])
        self.host.kill()
        self.host.wait()
        self.server.stop()

    MODES = [("preview", lambda self: ["/p", hex(self.host_id)]), ("full screen", lambda self: ["/s"])]

    def assertAllGone(self):
        # The server lets go of a segment when it sees the connection close.
        self.assertTrue(wait_for(lambda: not segments_made_by(self.pids), 20),
                        f"segments left: {segments_made_by(self.pids)}")

    def test_the_segment_is_shared_with_the_server_and_marked_for_removal(self):
        for mode, args in self.MODES:
            with self.subTest(mode=mode):
                proc = self.start(self.server, *args(self))
                self.pids.add(proc.pid)
                try:
                    # The server attaches when it reads our request, a moment after we did.
                    shared = [{"marked": True, "attached": 2}]
                    self.assertTrue(wait_for(lambda: list(segments_made_by({proc.pid}).values()) == shared, 30),
                                    f"segments: {segments_made_by({proc.pid})}")
                finally:
                    proc.terminate()  # the start may not be over: the signal may end it as it does any program
                    proc.wait(30)
        self.assertAllGone()

    def test_a_signal_right_after_the_segment_is_made_leaves_none(self):
        for mode, args in self.MODES:
            with self.subTest(mode=mode):
                log = os.path.join(self.dir, "strace.log")
                # The end signal comes while the program attaches the segment it has just made.
                proc = subprocess.Popen(["strace", "-f", "-qq", "-o", log, "-e", "trace=shmat",
                                         "-e", "inject=shmat:signal=SIGTERM:when=1", self.program, *args(self)],
                                        env=self.server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                proc.wait(60)
                with open(log) as f:
                    self.pids |= {int(line.split()[0]) for line in f if "shmat(" in line}
                self.assertTrue(self.pids, "the program made a segment")
        self.assertAllGone()

    def test_kills_at_any_moment_of_the_start_leave_none(self):
        rng = random.Random(15)
        for i in range(24):
            mode, args = self.MODES[i % 2]
            sig = (signal.SIGTERM, signal.SIGKILL)[i // 2 % 2]
            proc = self.start(self.server, *args(self))
            self.pids.add(proc.pid)
            time.sleep(rng.uniform(0, 0.5))
            proc.send_signal(sig)
            proc.wait(30)
        self.assertAllGone()


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
