#!/usr/bin/python3
"""The Windows installer that `saverpack installer` makes, run under the 32-bit Wine with
the real 32-bit programs: a silent install into the system folder and its uninstall
entry (read with Wine's reg), the saver started from there, the saver made the current
one, its removal through the UninstallString confirmed with xdotool, and the installs
that the installer refuses because the removal would delete files that are not the
saver's. Its first page, read and cancelled by dialog_driver.exe, a reinstall that keeps
what the user chose in the settings dialog, and the product's icon in the programs, the
installer and the uninstall entry (the resources read with icoutils' wrestool and icotool,
and as the shell extracts them).

Usage: win32_installer_test.py LINUX_SAVERPACK WINE_RUN WINDOWS_BIN_DIR WINE_PREFIX
The prefix is a 32-bit one (scripts/test-win32 makes it new for every run); the display
is DISPLAY's. nsis_script_probe lies beside LINUX_SAVERPACK.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import wine_support
from wine_support import DESKTOP, UNINSTALL, reg_values, screenshot, start, visible_window, wait_for, wine, winpath

SAVERPACK = WIN_BIN = PREFIX = None
SYSTEM = None  # the prefix's system folder
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LIST = os.path.join(ROOT, "tools", "authoring", "windows-system-files.txt")
# Where the settings dialog's choices lie in the settings record.
FIT_TO_SCREEN, HAS_SOUND, SOUND_ON, SHOW_TITLE = 75114, 75140, 75141, 75147


def product_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(slidesaver VERSION ([0-9.]+)", f.read()).group(1)


def system_folder():
    """The system folder's entries, {lower-case name: bytes or None for a folder}."""
    entries = {}
    for name in os.listdir(SYSTEM):
        path = os.path.join(SYSTEM, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                entries[name.lower()] = f.read()
        else:
            entries[name.lower()] = None
    return entries


def read(path):
    with open(path, "rb") as f:
        return f.read()


class InstallerUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="win32-installer-")
        subprocess.run([SAVERPACK, "demo", cls.dir], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def saver(self, name, saver_name):
        """The demo saver as NAME with the SaverName, in a folder of its own."""
        folder = tempfile.mkdtemp(dir=self.dir)
        with open(os.path.join(self.dir, "Demo.toml"), encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if not line.startswith("SaverName")]
        toml = os.path.join(self.dir, name + ".toml")
        with open(toml, "w", encoding="utf-8") as f:
            f.write(f'SaverName = "{saver_name}"\n' + "\n".join(lines) + "\n")
        subprocess.run([SAVERPACK, "build", toml, "-o", os.path.join(folder, name)], check=True, capture_output=True)
        return os.path.join(folder, name)

    def installer(self, saver):
        out = saver + "-setup.exe"
        subprocess.run([SAVERPACK, "installer", saver, "-o", out, "--programs", WIN_BIN], check=True,
                       capture_output=True)
        return out

    def probe_installer(self, name):
        """An installer for NAME made from saverpack's script without saverpack's refusals."""
        stage = tempfile.mkdtemp(dir=self.dir)
        demo = os.path.join(self.dir, "Demo")
        for source, staged in [(os.path.join(WIN_BIN, "slidesaver.scr"), "slidesaver.scr"),
                               (os.path.join(WIN_BIN, "saverremove.exe"), "saverremove.exe"),
                               (os.path.join(WIN_BIN, "slidesaver.ico"), "saver.ico"),
                               (os.path.join(WIN_BIN, "slidesaver-installer.bmp"), "side.bmp"),
                               (demo + ".epc", "saver.epc"), (demo + ".epi", "saver.epi"), (demo + ".wav", "saver.wav")]:
            os.symlink(source, os.path.join(stage, staged))
        script = subprocess.run([os.path.join(os.path.dirname(SAVERPACK), "nsis_script_probe"), name], check=True,
                                capture_output=True, text=True).stdout
        with open(os.path.join(stage, "installer.nsi"), "w", encoding="utf-8") as f:
            f.write(script)
        subprocess.run(["makensis", "-V2", "-WX", "-INPUTCHARSET", "UTF8", os.path.join(stage, "installer.nsi")],
                       check=True, capture_output=True)
        return os.path.join(stage, "output.exe")

    def run_saver(self, program):
        """Starts the saver full screen, sees a slide, ends it with a key."""
        proc = start(program, "/s")
        try:
            # The pack's pictures (found beside the program) give many colours; a saver
            # without its files shows only its background.
            self.assertTrue(wait_for(lambda: len(screenshot().getcolors(1 << 24)) > 200, 120),
                            f"{program} shows no picture")
            subprocess.run(["xdotool", "key", "space"], check=True)
            self.assertEqual(proc.wait(60), 0)
        finally:
            if proc.poll() is None:
                proc.kill()

    def assertRefused(self, installer, before):
        proc = wine(winpath(installer), "/S")
        self.assertEqual(proc.returncode, 2, "the installer did not refuse")
        self.assertEqual(system_folder(), before, "the refused installer changed the system folder")

    def test_0_the_standard_list_holds_every_name_in_a_new_system_folder(self):
        with open(LIST, encoding="utf-8") as f:
            listed = set(f.read().split())
        missing = sorted(set(system_folder()) - listed)
        self.assertEqual(missing, [], "tools/authoring/windows-system-files.txt lacks names of this Wine's system "
                                      "folder: make it again with scripts/windows-system-files")

    def test_1_installs_runs_becomes_current_and_is_removed(self):
        saver = self.saver("OceanWaves", "Ocean Waves")
        installer = self.installer(saver)
        current_before = reg_values(DESKTOP).get("SCRNSAVE.EXE")

        proc = wine(winpath(installer), "/S")
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        files = system_folder()
        for name, source in [("oceanwaves.scr", os.path.join(WIN_BIN, "slidesaver.scr")),
                             ("oceanwaves.epc", saver + ".epc"), ("oceanwaves.epi", saver + ".epi"),
                             ("oceanwaves.wav", saver + ".wav"),
                             ("saverremove.exe", os.path.join(WIN_BIN, "saverremove.exe"))]:
            self.assertEqual(files.get(name), read(source), name)
        folder = "C:\\windows\\system32"
        values = reg_values(UNINSTALL + r"\OceanWaves")
        kind, size = values.pop("EstimatedSize")
        installed = sum(len(files[name]) for name in ("oceanwaves.scr", "oceanwaves.epc", "oceanwaves.epi",
                                                        "oceanwaves.wav", "saverremove.exe"))
        self.assertEqual(kind, "REG_DWORD")
        self.assertAlmostEqual(int(size, 16), installed / 1024, delta=5, msg="EstimatedSize in KB")
        self.assertEqual(values, {
            "DisplayName": ("REG_SZ", "Ocean Waves"),
            "UninstallString": ("REG_SZ", f'"{folder}\\saverremove.exe" "OceanWaves"'),
            "DisplayIcon": ("REG_SZ", f"{folder}\\OceanWaves.scr"),
            "DisplayVersion": ("REG_SZ", product_version()),
            "Publisher": ("REG_SZ", "Demo Pictures Ltd."),
            "URLInfoAbout": ("REG_SZ", "https://example.org/savers"),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        })
        self.assertEqual(reg_values(DESKTOP).get("SCRNSAVE.EXE"), current_before, "a silent install made it current")

        self.run_saver(f"{folder}\\OceanWaves.scr")

        # Again, over the earlier install, and made the current saver: by its short path.
        proc = wine(winpath(installer), "/S", "/CURRENT")
        self.assertEqual(proc.returncode, 0, "the installer refused the saver's own earlier install")
        current = reg_values(DESKTOP).get("SCRNSAVE.EXE", (None, ""))[1]
        self.assertRegex(current, r"(?i)^C:\\windows\\system32\\[^\\. ]{1,8}\.SCR$")
        self.assertNotEqual(current.lower(), f"{folder}\\oceanwaves.scr")
        self.run_saver(current)

        # The system's list of installed programs runs the UninstallString.
        program, name = re.fullmatch(r'"(.+)" "(.+)"', reg_values(UNINSTALL + r"\OceanWaves")["UninstallString"][1]).groups()
        remover = start(program, name)
        try:
            self.assertTrue(wait_for(lambda: visible_window("^Fennowick$"), 120), "no confirmation window")
            subprocess.run(["xdotool", "windowfocus", "--sync", visible_window("^Fennowick$")], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            self.assertEqual(remover.wait(60), 0)
        finally:
            if remover.poll() is None:
                remover.kill()
        after = system_folder()
        self.assertEqual([f for f in after if f.startswith("oceanwaves")], [])
        self.assertIn("saverremove.exe", after, "the uninstaller that the other savers share")
        self.assertIsNone(reg_values(UNINSTALL + r"\OceanWaves"))

    def test_2_refuses_a_saver_named_after_a_system_file(self):
        for name in ("notepad", "KERNEL32"):
            before = system_folder()
            self.assertRefused(self.probe_installer(name), before)
            self.assertIsNone(reg_values(UNINSTALL + "\\" + name))

    def test_3_refuses_a_file_that_is_not_of_an_earlier_install(self):
        installer = self.installer(self.saver("Sample", "Sample"))
        for foreign in ("SAMPLE.TXT", "Sample"):
            path = os.path.join(SYSTEM, foreign)
            with open(path, "w") as f:
                f.write("not the saver's")
            try:
                self.assertRefused(installer, system_folder())
                self.assertIsNone(reg_values(UNINSTALL + r"\Sample"))
            finally:
                os.unlink(path)
        # A Sample.scr with an uninstall entry of another program is no earlier install.
        path = os.path.join(SYSTEM, "Sample.scr")
        with open(path, "w") as f:
            f.write("another program's saver")
        key = UNINSTALL + r"\Sample"
        self.assertEqual(wine("reg", "add", key, "/v", "UninstallString", "/d", r"C:\Other\remove.exe", "/f").returncode, 0)
        try:
            self.assertRefused(installer, system_folder())
            self.assertEqual(reg_values(key), {"UninstallString": ("REG_SZ", r"C:\Other\remove.exe")})
        finally:
            os.unlink(path)
            wine("reg", "delete", key, "/f")

    def test_4_the_first_page_names_the_saver_and_cancel_installs_nothing(self):
        installer = self.installer(self.saver("Welcome", "Welcome Sights"))
        before = system_folder()
        proc = start(winpath(installer))
        try:
            result = wine(os.path.join(WIN_BIN, "dialog_driver.exe"), "wait", "Welcome Sights Setup", "controls",
                          "click", "Cancel", "gone", timeout=300)
            self.assertEqual(result.returncode, 0, result.stdout)
            controls = re.findall(r"^control (\S+) (.*)$", result.stdout.replace("\r", ""), re.M)
            buttons = {text.replace("&", "") for cls, text in controls if cls == "Button"}
            self.assertLessEqual({"Install", "Cancel"}, buttons, controls)
            self.assertTrue(any('"Welcome Sights" by Demo Pictures Ltd.' in text for _, text in controls), controls)
            self.assertEqual(proc.wait(60), 1, "a cancelled install ends with 1")
        finally:
            if proc.poll() is None:
                proc.kill()
        self.assertEqual(system_folder(), before, "a cancelled install changed the system folder")
        self.assertIsNone(reg_values(UNINSTALL + r"\Welcome"))

    def test_5_a_reinstall_keeps_the_choices_of_the_settings_dialog(self):
        saver = self.saver("Keeper", "Keeper")
        installer = self.installer(saver)
        installed = os.path.join(SYSTEM, "Keeper.epc")
        new = read(saver + ".epc")

        def install_over(record):
            if record is not None:
                with open(installed, "wb") as f:
                    f.write(record)
            proc = wine(winpath(installer), "/S")
            self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
            return read(installed)

        self.assertEqual(install_over(None), new)
        # As the settings dialog leaves them: image size, interval, order, transitions and
        # the sound switch; ShowTitle stands for the rest, which comes from the new file.
        # SoundOn is a choice only where the installed saver has a sound.
        for has_sound in (1, 0):
            chosen = bytearray(new)
            chosen[FIT_TO_SCREEN:HAS_SOUND] = bytes(range(1, 27))
            chosen[HAS_SOUND] = has_sound
            chosen[SOUND_ON] ^= 1
            chosen[SHOW_TITLE] ^= 1
            sound_on = chosen[SOUND_ON] if has_sound else new[SOUND_ON]
            expected = new[:FIT_TO_SCREEN] + chosen[FIT_TO_SCREEN:HAS_SOUND] + new[HAS_SOUND:SOUND_ON] + \
                bytes([sound_on]) + new[SOUND_ON + 1:]
            self.assertEqual(install_over(bytes(chosen)), expected, f"HasSound {has_sound}")
        # A settings file that is no whole record is replaced whole.
        for broken in (bytes(chosen[:-1]), bytes(chosen) + b"\0"):
            self.assertEqual(install_over(broken), new, f"{len(broken)} bytes")

    def icon_sizes(self, program):
        """The sizes of the program's first icon group, by its resources."""
        out = tempfile.mkdtemp(dir=self.dir)
        subprocess.run(["wrestool", "--extract", "--type=group_icon", "--output", out, program], check=True,
                       capture_output=True)
        groups = sorted(os.listdir(out))
        self.assertTrue(groups, f"{program} has no icon")
        listing = subprocess.run(["icotool", "--list", os.path.join(out, groups[0])], check=True, capture_output=True,
                                 text=True).stdout
        return sorted(int(size) for size in re.findall(r"--width=(\d+)", listing))

    def test_6_the_programs_and_the_installer_show_the_products_icon(self):
        installer = self.installer(self.saver("Iconic", "Iconic"))
        for program in ("slidesaver.scr", "saverremove.exe"):
            self.assertEqual(self.icon_sizes(os.path.join(WIN_BIN, program)), [16, 32, 48, 256], program)
        self.assertEqual(self.icon_sizes(installer), [16, 32, 48, 256], "the installer's icon")
        proc = wine(winpath(installer), "/S")
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        # The list of installed programs shows the icon that DisplayIcon names.
        shown = reg_values(UNINSTALL + r"\Iconic")["DisplayIcon"][1]
        result = wine(os.path.join(WIN_BIN, "dialog_driver.exe"), "icon", shown, "icon", winpath(installer))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(re.findall(r"^icon (\d+) (\d+) (\d+)", result.stdout.replace("\r", ""), re.M),
                         [("1", "32", "16")] * 2, result.stdout)


if __name__ == "__main__":
    SAVERPACK, wine_support.WINE_RUN, WIN_BIN, PREFIX = (os.path.abspath(a) for a in sys.argv[1:5])
    SYSTEM = os.path.join(PREFIX, "drive_c", "windows", "system32")
    os.environ["WINEPREFIX"] = PREFIX
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)
