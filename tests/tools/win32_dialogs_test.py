#!/usr/bin/python3
"""The settings dialog of slidesaver.scr and the uninstaller saverremove.exe under Wine,
on the virtual display that scripts/test-win32 runs in, driven by dialog_driver.exe
(tests/e2e/Win32DialogDriver.cpp) as a user would drive them; and what Windows expects to
find in the programs' files (manifests, version information, imports), read with the
cross toolchain's windres and objdump.

Usage: win32_dialogs_test.py WINE_RUN WINDOWS_BIN_DIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import wine_support
from wine_support import DESKTOP, UNINSTALL, ended, reg_key_exists, start, wine, winpath

WIN_BIN = None

RECORD_SIZE = 77965
FIT_TO_SCREEN, INTERVAL, SEQUENTIAL, TRANSITIONS = 75114, 75115, 75119, 75120
HAS_SOUND, SOUND_ON = 75140, 75141
DIALOG = "Screen Saver Settings"


def record(transitions=(1, 13)):
    """A settings record with every byte set, so that a byte written back wrongly shows."""
    data = bytearray((i * 7 + 3) & 0xFF for i in range(RECORD_SIZE))
    data[FIT_TO_SCREEN] = 1
    data[INTERVAL:INTERVAL + 4] = struct.pack("<i", 12)
    data[SEQUENTIAL] = 1
    data[HAS_SOUND] = 1
    data[SOUND_ON] = 0
    data[TRANSITIONS:TRANSITIONS + 20] = bytes(1 if k in transitions else 0 for k in range(1, 21))
    return data


def drive(*commands):
    """Runs the driver; its output lines. It stops at the first command that fails."""
    try:
        result = wine(os.path.join(WIN_BIN, "dialog_driver.exe"), *commands, timeout=300)
    except subprocess.TimeoutExpired as e:
        raise AssertionError(f"the driver hangs after: {e.stdout}") from None
    lines = result.stdout.replace("\r", "").splitlines()
    if result.returncode != 0:
        raise AssertionError(f"the driver failed: {lines}")
    return lines


class SettingsDialog(unittest.TestCase):
    """Ocean.scr (a copy of slidesaver.scr) and its settings file Ocean.epc."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="win32-dialog-")
        self.saver = os.path.join(self.dir, "Ocean.scr")
        shutil.copy(os.path.join(WIN_BIN, "slidesaver.scr"), self.saver)
        self.settings = os.path.join(self.dir, "Ocean.epc")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, data):
        with open(self.settings, "wb") as f:
            f.write(data)

    def read(self):
        with open(self.settings, "rb") as f:
            return f.read()

    def open_dialog(self):
        return start(winpath(self.saver), "/c")

    def test_ok_after_a_box_is_checked_writes_the_file(self):
        before = record()
        self.write(before + b"behind the record")
        proc = self.open_dialog()
        drive("wait", DIALOG, "click", "Slide Up", "key", "Return", "gone")
        ended(self, proc)
        expected = bytearray(before)
        expected[TRANSITIONS + 2] = 1
        self.assertEqual(self.read(), expected)

    def test_cancel_esc_and_the_close_box_write_nothing(self):
        for way in (["click", "&Cancel"], ["key", "Escape"], ["close"]):
            with self.subTest(way=way[-1]):
                before = record() + b"x"
                self.write(before)
                stamp = os.stat(self.settings).st_mtime_ns
                proc = self.open_dialog()
                drive("wait", DIALOG, "click", "Slide Up", *way, "gone")
                ended(self, proc)
                self.assertEqual(self.read(), before)
                self.assertEqual(os.stat(self.settings).st_mtime_ns, stamp)

    def test_ok_without_a_transition_says_oops_and_the_dialog_stays(self):
        before = record(transitions=())
        self.write(before)
        proc = self.open_dialog()
        lines = drive("wait", DIALOG, "key", "Return", "wait", "Oops!", "message", "key", "Return", "gone",
                      "wait", DIALOG, "click", "Slide Left", "key", "Return", "gone")
        self.assertIn("message You didn't check any transition effect! icon 0", lines)
        ended(self, proc)
        expected = bytearray(before)
        expected[TRANSITIONS] = 1
        self.assertEqual(self.read(), expected)

    def test_the_page_that_asks_is_kept_from_input_while_the_dialog_is_open(self):
        # "/c:<handle>" names a window of the display-settings page; its parent owns the dialog.
        self.write(record())
        lines = drive("host", winpath(self.saver), "/c", "wait", DIALOG, "host-state", "key", "Escape", "gone",
                      "exit-code", "host-state")
        states = [line for line in lines if line.startswith("page ")]
        self.assertTrue(states[0].startswith("page enabled 0 owner 1 "), states[0])
        self.assertIn("exit 0", lines)
        self.assertEqual(states[1], "page enabled 1 owner 0 foreground 1")

    def test_the_dialog_that_nobody_owns_gets_no_task_bar_button(self):
        # "/c:1" names no window, so the page that asks has no parent to own the dialog.
        self.write(record())
        proc = start(winpath(self.saver), "/c:1")
        lines = drive("wait", DIALOG, "taskbar", "key", "Escape", "gone")
        self.assertIn("taskbar button 0", lines)
        ended(self, proc)

    def test_the_layout_grows_with_the_displays_pixels_per_inch(self):
        self.write(record())
        remover = os.path.join(self.dir, "saverremove.exe")
        shutil.copy(os.path.join(WIN_BIN, "saverremove.exe"), remover)
        try:
            for dpi, dialog, confirmation in ((96, "client 636 374", "client 252 123"),
                                              (144, "client 954 561", "client 378 185")):
                with self.subTest(dpi=dpi):
                    self.assertEqual(wine("reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                                          "/f").returncode, 0)
                    proc = self.open_dialog()
                    self.assertIn(dialog, drive("wait", DIALOG, "client", "key", "Escape", "gone"))
                    ended(self, proc)
                    proc = start(winpath(remover), "Nothing")
                    self.assertIn(confirmation, drive("wait", "Fennowick", "client", "key", "Escape", "gone"))
                    ended(self, proc)
        finally:
            wine("reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f")


class LabelsAtOtherPixelsPerInch(unittest.TestCase):
    """The forms' own tests of their labels (tests/unit), in programs started while the
    display has more pixels per inch: the labels' fonts grow, and the labels with them."""

    TESTS = {"win32_dialog_tests.exe": "Win32ConfigFormTest.LabelsShowTheirWholeText",
             "win32_remove_tests.exe": "Win32RemoveForm.TheWindowItsPanelLabelsAndButtons:"
                                       "Win32RemoveForm.TheProductNameLeavesThePanelsBevelWhole"}

    def test_the_labels_show_their_whole_text_and_the_product_name_keeps_inside_the_bevel(self):
        try:
            for dpi in (120, 144):
                self.assertEqual(wine("reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                                      "/f").returncode, 0)
                for program, tests in self.TESTS.items():
                    with self.subTest(dpi=dpi, program=program):
                        result = wine(os.path.join(WIN_BIN, program), f"--gtest_filter={tests}", timeout=300)
                        self.assertEqual(result.returncode, 0, result.stdout)
                        self.assertIn(f"[  PASSED  ] {len(tests.split(':'))} test", result.stdout)
        finally:
            wine("reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f")


class Uninstaller(unittest.TestCase):
    """saverremove.exe in a folder of savers, and the savers' entries under HKEY_LOCAL_MACHINE."""

    FILES = ["Demo.scr", "Demo.epc", "Demo.epi", "Demo.mp3", "Demo", "DemoX.scr", "Other.scr", "Demo.txt"]
    GONE = {"Demo.scr", "Demo.epc", "Demo.epi", "Demo.mp3", "Demo"}

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="win32-remove-")
        self.dir = os.path.join(self.root, "savers")
        os.mkdir(self.dir)
        self.remover = os.path.join(self.dir, "saverremove.exe")
        shutil.copy(os.path.join(WIN_BIN, "saverremove.exe"), self.remover)
        for name in self.FILES:
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(name)
        os.mkdir(os.path.join(self.dir, "Demo.old"))
        with open(os.path.join(self.dir, "Demo.old", "Demo.scr"), "w") as f:
            f.write("inside")
        # One folder up, where "..\Demo" would reach.
        with open(os.path.join(self.root, "Demo.scr"), "w") as f:
            f.write("outside")
        self.hidden = self.hide(os.path.join(self.dir, "Demo.txt"))
        for key in ("Demo", r"Demo\Sub\Deeper", "DemoX"):
            self.assertEqual(wine("reg", "add", f"{UNINSTALL}\\{key}", "/v", "DisplayName", "/d", key, "/f").returncode, 0)

    def tearDown(self):
        for key in ("Demo", "DemoX"):
            wine("reg", "delete", f"{UNINSTALL}\\{key}", "/f")
        for folder, _, files in os.walk(self.root):
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        shutil.rmtree(self.root, ignore_errors=True)

    def hide(self, path):
        """Gives the file the hidden attribute; False where this Wine keeps none."""
        wine("attrib", "+h", winpath(path))
        listing = wine("attrib", winpath(path)).stdout  # the attribute letters, then the path
        return "H" in listing[:listing.find(winpath(path))]

    def left(self):
        return set(os.listdir(self.dir)) - {"saverremove.exe"}

    def remove(self, *args, way=("key", "Return")):
        proc = start(winpath(self.remover), *args)
        drive("wait", "Fennowick", *way, "gone")
        ended(self, proc)

    def test_ok_removes_the_savers_files_and_its_key(self):
        self.remove("Demo")
        expected = set(self.FILES) - self.GONE | {"Demo.old"}
        if not self.hidden:
            print("\nThis Wine keeps no hidden attribute here: Demo.txt is a plain file and goes.")
            expected.discard("Demo.txt")
        self.assertEqual(self.left(), expected)
        self.assertEqual(os.listdir(os.path.join(self.dir, "Demo.old")), ["Demo.scr"])
        self.assertFalse(reg_key_exists(f"{UNINSTALL}\\Demo"))
        self.assertTrue(reg_key_exists(f"{UNINSTALL}\\DemoX"))
        self.assertTrue(os.path.exists(os.path.join(self.root, "Demo.scr")))

    def test_a_read_only_file_stays_and_the_rest_goes(self):
        os.chmod(os.path.join(self.dir, "Demo.scr"), 0o444)  # Wine's read-only attribute
        self.remove("Demo")
        self.assertIn("Demo.scr", self.left())
        self.assertFalse(self.left() & (self.GONE - {"Demo.scr"}))
        self.assertFalse(reg_key_exists(f"{UNINSTALL}\\Demo"))

    def test_hostile_names_and_wrong_arguments_remove_nothing(self):
        before = self.left()
        for args in (["*"], ["..\\Demo"], ["C:Demo"], [], ["Demo", "Demo"], ["Demo Demo"]):
            with self.subTest(args=args):
                self.remove(*args)
                self.assertEqual(self.left(), before)
                self.assertTrue(os.path.exists(os.path.join(self.root, "Demo.scr")))
                self.assertTrue(reg_key_exists(f"{UNINSTALL}\\Demo\\Sub\\Deeper"))

    def test_cancel_esc_and_the_close_box_remove_nothing(self):
        before = self.left()
        for way in (("click", "&Cancel"), ("key", "Escape"), ("close",)):
            with self.subTest(way=way[-1]):
                self.remove("Demo", way=way)
                self.assertEqual(self.left(), before)
                self.assertTrue(reg_key_exists(f"{UNINSTALL}\\Demo\\Sub\\Deeper"))


I386, AMD64 = 0x14C, 0x8664


def machine(program):
    """The machine field of the program's PE header."""
    with open(program, "rb") as f:
        header = f.read(4096)
    return struct.unpack_from("<H", header, struct.unpack_from("<I", header, 0x3C)[0] + 4)[0]


def tool(program, name):
    """The cross toolchain's tool for the program's machine."""
    return ("x86_64" if machine(program) == AMD64 else "i686") + "-w64-mingw32-" + name


class ProgramFiles(unittest.TestCase):
    def resources(self, name):
        program = os.path.join(WIN_BIN, name)
        result = subprocess.run([tool(program, "windres"), "-i", program, "-O", "rc"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_the_manifests_and_the_version_information(self):
        remover = self.resources("saverremove.exe")
        self.assertIn("RT_MANIFEST", remover)
        self.assertRegex(remover, r'requestedExecutionLevel level=""requireAdministrator""')
        self.assertIn("VERSIONINFO", remover)
        self.assertIn('VALUE "OriginalFilename", "saverremove.exe"', remover)
        saver = self.resources("slidesaver.scr")
        self.assertIn("RT_MANIFEST", saver)
        self.assertRegex(saver, r"<dpiAwareness[^>]*>PerMonitorV2")
        self.assertIn("supportedOS", saver)
        self.assertIn("VERSIONINFO", saver)
        # The system lists a saver under its string resource 1 when it has one.
        self.assertNotIn("STRINGTABLE", saver)

    def test_the_programs_import_only_system_libraries(self):
        system = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comctl32.dll",
                  "winmm.dll", "msvcrt.dll"}
        for name in ("slidesaver.scr", "saverremove.exe", "saverpack.exe"):
            with self.subTest(name=name):
                program = os.path.join(WIN_BIN, name)
                dump = subprocess.run([tool(program, "objdump"), "-p", program], capture_output=True, text=True).stdout
                imports = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
                self.assertTrue(imports)
                self.assertLessEqual(imports, system)
                self.assertIn(machine(program), (I386, AMD64))
        if machine(os.path.join(WIN_BIN, "slidesaver.scr")) == AMD64:
            print("\nThese are the 64-bit test build's programs: the product's are 32-bit.")


if __name__ == "__main__":
    wine_support.WINE_RUN, WIN_BIN = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
