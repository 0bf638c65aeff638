#!/usr/bin/python3
"""saverpack installer with Debian's makensis, without Wine: what the installer holds, read
back with 7-Zip (which opens NSIS installers), the names and programs it refuses, and
where it takes the Windows programs from. The programs here are small stand-ins with the
header of a 32-bit Windows program; the real ones run under Wine in
tests/tools/win32_installer_test.py.

Usage: installer_test.py SAVERPACK BUILT_WINDOWS_PROGRAMS
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SAVERPACK = BUILT_PROGRAMS = None


def stand_in_program(path, machine=0x14C):
    """A file with the headers of a Windows program for the machine, and bytes of its own."""
    dos = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40)
    pe = b"PE\0\0" + struct.pack("<H", machine) + bytes(18)
    with open(path, "wb") as f:
        f.write(dos + pe + os.path.basename(path).encode() + os.urandom(64))


def stand_in_icon(path):
    """An icon file of one 16-pixel image (a 32-bit bitmap and its mask), which makensis
    takes as the installer's icon."""
    image = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, 0, 0, 0, 0, 0) + b"\xc8\x78\x28\xff" * 256 + bytes(64)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22) + image)


def stand_in_side_picture(path):
    """A bitmap file of one pixel, which makensis takes as the picture beside the pages."""
    pixels = b"\x49\x59\x35\x00"
    header = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + pixels)


def stand_in_pictures(folder):
    stand_in_icon(os.path.join(folder, "slidesaver.ico"))
    stand_in_side_picture(os.path.join(folder, "slidesaver-installer.bmp"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="installer-test-")
        subprocess.run([SAVERPACK, "demo", cls.dir], check=True, capture_output=True)
        cls.programs = os.path.join(cls.dir, "programs")
        os.mkdir(cls.programs)
        for program in ("slidesaver.scr", "saverremove.exe"):
            stand_in_program(os.path.join(cls.programs, program))
        stand_in_pictures(cls.programs)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def saver(self, name, saver_name=None):
        """The demo saver under another name (and with another SaverName), in a folder of its own."""
        folder = tempfile.mkdtemp(dir=self.dir)
        with open(os.path.join(self.dir, "Demo.toml"), encoding="utf-8") as f:
            manifest = f.read()
        if saver_name is not None:
            lines = [line for line in manifest.splitlines() if not line.startswith("SaverName")]
            manifest = f"SaverName = {saver_name}\n" + "\n".join(lines) + "\n"
        toml = os.path.join(self.dir, "Demo-copy.toml")
        with open(toml, "w", encoding="utf-8") as f:
            f.write(manifest)
        subprocess.run([SAVERPACK, "build", toml, "-o", os.path.join(folder, name)], check=True, capture_output=True)
        return os.path.join(folder, name)

    def installer(self, saver, *args, program=None):
        out = os.path.join(self.dir, "setup.exe")
        if os.path.exists(out):
            os.unlink(out)
        proc = subprocess.run([program or SAVERPACK, "installer", saver, "-o", out, *args], capture_output=True,
                              text=True)
        return proc, out

    def contents(self, installer):
        """The installer's files, unpacked by 7-Zip: {name: bytes}."""
        out = tempfile.mkdtemp(dir=self.dir)
        subprocess.run(["7zz", "x", "-y", f"-o{out}", installer], check=True, capture_output=True)
        files = {}
        for folder, _, names in os.walk(out):
            for name in names:
                if not name.startswith("[NSIS]") and not os.path.relpath(folder, out).startswith("$PLUGINSDIR"):
                    files[name] = read(os.path.join(folder, name))
        return files

    def test_holds_the_saver_under_its_name_and_the_programs(self):
        # NSIS reads $ as a variable and " as the end of a string: both are in the names.
        saver = self.saver("Pay$Day's & Co", saver_name='"Say \\"hi\\" & $HOME"')
        proc, out = self.installer(saver, "--programs", self.programs)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("Pay$Day's & Co.scr", proc.stdout)
        files = self.contents(out)
        self.assertEqual(files, {
            "Pay$Day's & Co.scr": read(os.path.join(self.programs, "slidesaver.scr")),
            "Pay$Day's & Co.epc": read(saver + ".epc"),
            "Pay$Day's & Co.epi": read(saver + ".epi"),
            "Pay$Day's & Co.wav": read(saver + ".wav"),
            "saverremove.exe": read(os.path.join(self.programs, "saverremove.exe")),
        })
        listing = subprocess.run(["7zz", "l", out], check=True, capture_output=True, text=True).stdout
        self.assertIn("System.dll", listing)  # the plug-in that finds SysWOW64

    def test_refuses_names_that_would_remove_what_is_not_the_savers(self):
        for name, why in [("kernel32", "kernel32.dll"), ("NOTEPAD", "notepad.exe"), ("slidesaver", "programs"),
                          ("SaverRemove", "programs"), ("CON", "device"), ("OCEANW~1", "tilde"),
                          ("Mus\u00e9e", "ASCII"), ("a|b", "<, > or |")]:
            saver = os.path.join(self.dir, name)
            proc, out = self.installer(saver, "--programs", self.programs)
            self.assertEqual(proc.returncode, 1, name)
            self.assertIn(f'cannot make an installer of "{name}"', proc.stderr)
            self.assertIn(why, proc.stderr)
            self.assertFalse(os.path.exists(out), name)

    def test_refuses_missing_and_foreign_programs(self):
        saver = os.path.join(self.dir, "Demo")
        empty = tempfile.mkdtemp(dir=self.dir)
        proc, out = self.installer(saver, "--programs", empty)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(os.path.join(empty, "slidesaver.scr") + " is missing", proc.stderr)

        win64 = tempfile.mkdtemp(dir=self.dir)
        stand_in_program(os.path.join(win64, "slidesaver.scr"), machine=0x8664)
        stand_in_program(os.path.join(win64, "saverremove.exe"))
        proc, out = self.installer(saver, "--programs", win64)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("slidesaver.scr is no 32-bit Windows program", proc.stderr)
        self.assertFalse(os.path.exists(out))

        # The programs without a picture of theirs, then with a file of that name that is none.
        for picture, what in (("slidesaver.ico", "icon"), ("slidesaver-installer.bmp", "bitmap")):
            folder = tempfile.mkdtemp(dir=self.dir)
            for name in os.listdir(self.programs):
                if name != picture:
                    shutil.copy(os.path.join(self.programs, name), folder)
            proc, out = self.installer(saver, "--programs", folder)
            self.assertEqual(proc.returncode, 1)
            self.assertIn(os.path.join(folder, picture) + " is missing", proc.stderr)
            with open(os.path.join(folder, picture), "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n")
            proc, out = self.installer(saver, "--programs", folder)
            self.assertEqual(proc.returncode, 1)
            self.assertIn(f"{picture} is no {what}", proc.stderr)
            self.assertFalse(os.path.exists(out))

        proc, out = self.installer(os.path.join(self.dir, "Absent"), "--programs", self.programs)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("Absent.epc is missing", proc.stderr)

    def test_installed_saverpack_takes_the_packages_programs(self):
        prefix = tempfile.mkdtemp(dir=self.dir)
        os.makedirs(os.path.join(prefix, "bin"))
        shutil.copy(SAVERPACK, os.path.join(prefix, "bin", "saverpack"))
        shared = os.path.join(prefix, "share", "slidesaver", "windows")
        os.makedirs(shared)
        for program in ("slidesaver.scr", "saverremove.exe"):
            stand_in_program(os.path.join(shared, program))
        stand_in_pictures(shared)
        proc, out = self.installer(os.path.join(self.dir, "Demo"), program=os.path.join(prefix, "bin", "saverpack"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        files = self.contents(out)
        self.assertEqual(files["Demo.scr"], read(os.path.join(shared, "slidesaver.scr")))
        self.assertEqual(files["saverremove.exe"], read(os.path.join(shared, "saverremove.exe")))

    def test_build_tree_saverpack_takes_the_windows_build(self):
        proc, out = self.installer(os.path.join(self.dir, "Demo"))
        built = os.path.join(BUILT_PROGRAMS, "slidesaver.scr")
        if os.path.exists(built):
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(self.contents(out)["Demo.scr"], read(built))
        else:
            self.assertEqual(proc.returncode, 1)
            self.assertIn(built + " is missing (make it with scripts/build-win32", proc.stderr)


if __name__ == "__main__":
    SAVERPACK, BUILT_PROGRAMS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
