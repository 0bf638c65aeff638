#!/usr/bin/env python3
"""The settings dialog on a virtual display, driven with xdotool like a user would.

Usage: config_dialog_test.py PROBE

PROBE shows the settings dialog for the settings file beside the name it was started
under, owned by the X window given as its argument. The test starts its own Xvfb, links
the probe into a fresh folder as "Ocean" for each case and clicks and types at the
controls' places in the dialog.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

PROBE = None
DISPLAY = None

RECORD_SIZE = 77965
FIT_TO_SCREEN, INTERVAL, SEQUENTIAL, TRANSITIONS = 75114, 75115, 75119, 75120
HAS_SOUND, SOUND_ON, AUTHOR_URL = 75140, 75141, 77197

# Places in the dialog's client area (the centre of each control).
OK = (509, 356)
CANCEL = (589, 356)
RANDOMIZE = (186, 100)
INTERVAL_EDIT = (414, 39)
INTERVAL_UP = (436, 33)
INTERVAL_DOWN = (436, 45)
COLUMN_X = (8, 132, 256, 380, 508)
ROW_Y = (8, 32, 56, 80)


def check_box(k):
    """The box of CheckBox k (1 to 20) in Panel2."""
    return 8 + COLUMN_X[(k - 1) // 4] + 7, 128 + ROW_Y[(k - 1) % 4] + 8


def record(interval=12, transitions=(1, 13), sequential=1, has_sound=1, sound_on=0):
    """A settings record with every byte set, so that a byte written back wrongly shows."""
    data = bytearray((i * 7 + 3) & 0xFF for i in range(RECORD_SIZE))
    data[FIT_TO_SCREEN] = 1
    data[INTERVAL:INTERVAL + 4] = struct.pack("<i", interval)
    data[SEQUENTIAL] = sequential
    data[TRANSITIONS:TRANSITIONS + 20] = bytes(1 if k in transitions else 0 for k in range(1, 21))
    data[HAS_SOUND] = has_sound
    data[SOUND_ON] = sound_on
    return data


def start_xvfb():
    """A virtual display of our own, away from the low numbers that desktops and other tests take."""
    for number in random.sample(range(200, 1000), 20):
        read_end, write_end = os.pipe()
        # Between two dialogs the server may have no client at all: -noreset keeps it from
        # starting over then, while the next dialog connects.
        server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                  stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            if ready.readline().strip():  # written once the server accepts clients
                return server, f":{number}"
        server.wait()
    raise RuntimeError("Xvfb did not start")


def x(*args, check=True):
    result = subprocess.run(list(args), env=dict(os.environ, DISPLAY=DISPLAY), capture_output=True, text=True,
                            timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"{args} failed: {result.stderr}")
    return result.stdout


def find_window(name, timeout=10.0):
    """The id of the visible window whose name matches the regular expression name."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = x("xdotool", "search", "--onlyvisible", "--name", name, check=False).split()
        if found:
            return int(found[0])
        time.sleep(0.1)
    raise AssertionError(f"no window named {name}")


def window_gone(window, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if not x("xdotool", "search", "--onlyvisible", "--name", ".", check=False).split().count(str(window)):
            return True
        time.sleep(0.1)
    return False


def click(window, place):
    x("xdotool", "mousemove", "--window", str(window), str(place[0]), str(place[1]), "click", "1")
    time.sleep(0.15)


def key(window, *keys):
    x("xdotool", "windowfocus", "--sync", str(window))
    x("xdotool", "key", *keys)
    time.sleep(0.15)


def focused_window():
    return int(x("xdotool", "getwindowfocus"))


class Dialog:
    """One run of the probe in a folder of its own, as the saver "Ocean"."""

    def __init__(self, folder, owner=None):
        self.folder = folder
        program = os.path.join(folder, "Ocean")
        if not os.path.lexists(program):
            os.symlink(PROBE, program)
        args = [program] + ([str(owner)] if owner else [])
        self.process = subprocess.Popen(args, env=dict(os.environ, DISPLAY=DISPLAY))

    def window(self):
        return find_window("^Screen Saver Settings$")

    def ended(self, timeout=10.0):
        try:
            return self.process.wait(timeout) == 0
        except subprocess.TimeoutExpired:
            return False

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.kill()
            self.process.wait()


class SettingsDialog(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="config-dialog-")
        self.settings = os.path.join(self.folder, "Ocean.epc")
        self.dialogs = []

    def tearDown(self):
        for dialog in self.dialogs:
            dialog.stop()
        shutil.rmtree(self.folder)

    def open(self, contents=None, owner=None):
        if contents is not None:
            with open(self.settings, "wb") as f:
                f.write(contents)
        dialog = Dialog(self.folder, owner)
        self.dialogs.append(dialog)
        return dialog

    def read(self):
        with open(self.settings, "rb") as f:
            return f.read()

    def dismiss_message(self, name):
        box = find_window(name)
        key(box, "Return")
        self.assertTrue(window_gone(box), f"{name} stays")

    def test_ok_without_a_transition_says_oops_and_writes_nothing(self):
        before = record(transitions=())
        dialog = self.open(before)
        window = dialog.window()
        stamp = os.stat(self.settings).st_mtime_ns
        click(window, OK)
        self.dismiss_message("^Oops!$")
        self.assertTrue(dialog.running())
        self.assertEqual(self.read(), before)
        self.assertEqual(os.stat(self.settings).st_mtime_ns, stamp)

        click(window, check_box(5))
        click(window, OK)
        self.assertTrue(dialog.ended())
        expected = bytearray(before)
        expected[TRANSITIONS + 4] = 1
        self.assertEqual(self.read(), expected)

    def test_ok_writes_what_the_user_chose(self):
        before = record(interval=12, transitions=(1, 13), sequential=1)
        dialog = self.open(before + b"behind the record")
        window = dialog.window()
        click(window, check_box(1))  # off
        click(window, check_box(20))  # on
        click(window, RANDOMIZE)
        click(window, INTERVAL_UP)
        click(window, OK)
        self.assertTrue(dialog.ended())
        expected = bytearray(before)
        expected[TRANSITIONS] = 0
        expected[TRANSITIONS + 19] = 1
        expected[SEQUENTIAL] = 0
        expected[INTERVAL:INTERVAL + 4] = struct.pack("<i", 13)
        self.assertEqual(self.read(), expected)

    def test_enter_is_ok(self):
        dialog = self.open(record(sequential=1))
        window = dialog.window()
        click(window, RANDOMIZE)
        key(window, "Return")
        self.assertTrue(dialog.ended())
        self.assertEqual(self.read()[SEQUENTIAL], 0)

    def test_tab_goes_through_the_controls_in_order(self):
        # From the interval box: the image size, Normalize, Randomize, then CheckBox1.
        dialog = self.open(record(transitions=(1, 13)))
        window = dialog.window()
        click(window, INTERVAL_EDIT)
        key(window, "Tab", "Tab", "Tab", "Tab", "space", "Return")
        self.assertTrue(dialog.ended())
        self.assertEqual(self.read()[TRANSITIONS], 0)
        self.assertEqual(self.read()[TRANSITIONS + 12], 1)

    def test_the_interval_stays_within_1_to_60(self):
        cases = [
            ("up at the top", 59, [INTERVAL_UP] * 3, [], 60),
            ("down at the bottom", 2, [INTERVAL_DOWN] * 3, [], 1),
            ("too large in the file", 100, [], [], 60),
            ("typed", 12, [INTERVAL_EDIT], ["ctrl+a", "4", "2"], 42),
            ("typed out of range", 12, [INTERVAL_EDIT], ["ctrl+a", "9", "9"], 12),
            ("arrow keys", 12, [INTERVAL_EDIT], ["Up", "Up", "Down"], 13),
        ]
        for name, interval, clicks, keys, written in cases:
            with self.subTest(name):
                dialog = self.open(record(interval=interval))
                window = dialog.window()
                for place in clicks:
                    click(window, place)
                if keys:
                    key(window, *keys)
                click(window, OK)
                self.assertTrue(dialog.ended())
                self.assertEqual(struct.unpack("<i", self.read()[INTERVAL:INTERVAL + 4])[0], written)

    def test_cancel_and_esc_write_nothing(self):
        for name, leave in [("Cancel", lambda w: click(w, CANCEL)), ("Esc", lambda w: key(w, "Escape"))]:
            with self.subTest(name):
                before = record()
                dialog = self.open(before)
                window = dialog.window()
                click(window, check_box(7))
                click(window, RANDOMIZE)
                leave(window)
                self.assertTrue(dialog.ended())
                self.assertEqual(self.read(), before)

    def test_a_missing_file_is_reported_and_created_on_ok(self):
        dialog = self.open()
        self.dismiss_message("^Ocean$")  # "Cannot open file ....epc."
        window = dialog.window()
        click(window, check_box(2))
        click(window, OK)
        self.assertTrue(dialog.ended())
        expected = bytearray(RECORD_SIZE)
        expected[INTERVAL] = 5
        expected[SEQUENTIAL] = 1
        expected[SOUND_ON] = 1
        expected[TRANSITIONS + 1] = 1
        self.assertEqual(self.read(), expected)

    def test_an_unreadable_file_is_left_untouched(self):
        os.makedirs(os.path.join(self.settings, "inside"))
        dialog = self.open()
        self.dismiss_message("^Ocean$")  # the file could not be opened
        window = dialog.window()
        click(window, check_box(3))
        click(window, OK)
        self.dismiss_message("^Ocean$")  # it could not be read and was left as it is
        self.assertTrue(dialog.running(), "the dialog stays open")
        self.assertTrue(os.path.isdir(os.path.join(self.settings, "inside")))
        self.assertEqual(sorted(os.listdir(self.folder)), ["Ocean", "Ocean.epc"])
        click(window, CANCEL)
        self.assertTrue(dialog.ended())
        self.assertTrue(os.path.isdir(os.path.join(self.settings, "inside")))

    def test_the_owner_is_kept_from_input_and_gets_the_focus_back(self):
        owner_process = subprocess.Popen(["stdbuf", "-oL", "xev", "-geometry", "300x200+0+0", "-event", "button"],
                                         env=dict(os.environ, DISPLAY=DISPLAY), stdout=subprocess.PIPE, text=True)
        try:
            owner = find_window("^Event Tester$")
            dialog = self.open(record(), owner=owner)
            window = dialog.window()
            self.assertIn(f"window id # 0x{owner:x}", x("xprop", "-id", str(window), "WM_TRANSIENT_FOR"))

            click(owner, (150, 20))
            x("xdotool", "windowfocus", str(owner))
            time.sleep(0.3)
            self.assertEqual(focused_window(), window, "focus on the owner goes on to the dialog")

            click(window, CANCEL)
            self.assertTrue(dialog.ended())
            self.assertEqual(focused_window(), owner)
            click(owner, (150, 20))
        finally:
            owner_process.terminate()
            events = owner_process.communicate(timeout=10)[0]
        # Only the click after the dialog had closed reached the owner.
        self.assertEqual(events.count("ButtonPress"), 1, events)


def main():
    global PROBE, DISPLAY
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROBE = os.path.abspath(sys.argv.pop(1))
    server, DISPLAY = start_xvfb()
    try:
        unittest.main(verbosity=2)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
