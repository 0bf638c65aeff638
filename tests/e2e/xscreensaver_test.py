#!/usr/bin/python3
"""A saver installed for XScreenSaver, and the real xscreensaver-settings driving it.

`saverpack install` adds the saver to a ~/.xscreensaver that xscreensaver-settings wrote;
the settings program, on Xvfb, finds the hack's description (slidesaver.xml) and its
slider; moving the slider and saving writes the entry anew from the description's
parameters, which must keep --saver and /s; that command, run through the shell as the
daemon runs it, shows the saver at the new pace. With the daemon running, the settings
program's Preview button has the daemon show the saver full screen while the small
preview inside the settings window ends: the sound goes on, from the full-screen copy.

XScreenSaver's programs refuse to run hacks as root, so everything runs as the user
nobody, in a folder of its own. The settings program reads descriptions from a folder
compiled into it (/usr/share/xscreensaver/config); the test binds its own folder, holding
the slidesaver.xml of this tree, over it in a private mount namespace, which needs root
(as CI runs); without root, or where a container grants no mount namespace, the test is
skipped and says so.

Usage: xscreensaver_test.py BUILD/bin SOURCE_DIR
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import x11_saver_test as x11  # noqa: E402  (its X server, waits and the test saver)

BIN = None
SOURCE = None
NOBODY = 65534
HOST_CONFIG = "/usr/share/xscreensaver/config"


def as_nobody(args):
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *args]


def growing(file):
    """Whether the file grows within a second (SDL's disk driver writes at the sound's pace)."""
    size = os.path.getsize(file) if os.path.exists(file) else -1
    x11.time.sleep(1.0)
    return os.path.exists(file) and os.path.getsize(file) > size


def entry_of(text, name):
    """The command of the programs: entry listed as "name", its continued lines joined."""
    start = text.index(f'"{name}"')
    end = text.index("\\n", start)
    entry = re.sub(r"\\\n", " ", text[start:end])
    return entry[len(name) + 2:].strip()


def private_mounts_possible():
    """Root, and a kernel and container that grant it a mount namespace of its own."""
    return os.geteuid() == 0 and subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0


@unittest.skipUnless(private_mounts_possible(), "needs root with a private mount namespace, and the user nobody")
class XScreenSaverSettings(unittest.TestCase):
    TITLE = "^XScreenSaver: Loud Settings$"

    def setUp(self):
        self.world = tempfile.mkdtemp(prefix="xss-e2e-")
        os.chmod(self.world, 0o755)
        self.home, self.data, self.runtime, self.config, self.bin = (
            os.path.join(self.world, d) for d in ("home", "data", "run", "config", "bin"))
        for d in (self.home, self.data, self.runtime, self.config, self.bin):
            os.mkdir(d, 0o700 if d in (self.home, self.runtime) else 0o755)
        # The programs where nobody can run them, whatever folder the build lies in.
        for program in ("slidesaver", "saverpack", "saverremove"):
            shutil.copy2(os.path.join(BIN, program), self.bin)
        shutil.copy(os.path.join(SOURCE, "saver/shell/slidesaver.xml"), self.config)
        shutil.copy(os.path.join(SOURCE, "tests/fixtures/xscreensaver/settings-written.xscreensaver"),
                    os.path.join(self.home, ".xscreensaver"))
        self.make_saver()
        for d in (self.home, self.data, self.runtime):
            subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", d], check=True)
        self.server = x11.XServer("-screen", "0", "1280x1024x24")
        self.env = dict(self.server.env, HOME=self.home, XDG_DATA_HOME=self.data, XDG_RUNTIME_DIR=self.runtime)
        self.settings = self.daemon = None

    def tearDown(self):
        for proc in (self.settings, self.daemon):
            if proc:
                self.end(proc)
        for pid in self.our_savers():  # none should be left; if one is, it goes too
            os.kill(pid, signal.SIGKILL)
        self.server.stop()
        shutil.rmtree(self.world, ignore_errors=True)

    @staticmethod
    def end(proc):
        """Ends one of XScreenSaver's programs the way it ends its hacks too."""
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def our_savers(self):
        """The running copies of this test's slidesaver."""
        pids = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == os.path.join(self.bin, "slidesaver"):
                    pids.append(int(entry))
            except OSError:  # gone meanwhile, or a zombie
                pass
        return pids

    def make_saver(self):
        """Loud: the x11 tests' saver with a sound, a Wipe Left and no text."""
        saver_dir = os.path.join(self.world, "made")
        x11.run(os.path.join(self.bin, "saverpack"), "demo", saver_dir)
        with open(os.path.join(saver_dir, "Loud.toml"), "w") as f:
            f.write(x11.MANIFEST.replace("ShowTitle = false", 'ShowTitle = false\nSound = "sounds/arpeggio.wav"'))
        x11.run(os.path.join(self.bin, "saverpack"), "build", os.path.join(saver_dir, "Loud.toml"), "-o",
                os.path.join(saver_dir, "Loud"))
        self.made = os.path.join(saver_dir, "Loud")

    def xss_file(self):
        with open(os.path.join(self.home, ".xscreensaver")) as f:
            return f.read()

    def install(self):
        out = x11.run(*as_nobody([os.path.join(self.bin, "saverpack"), "install", self.made]), env=self.env).stdout
        self.assertIn("XScreenSaver: added", out)
        self.saver = os.path.join(self.data, "slidesaver/savers/Loud")
        self.assertEqual(entry_of(self.xss_file(), "Loud"),
                         f"{self.bin}/slidesaver --saver {self.saver} /s")
        # As the user would choose it: the entry after the file's 249 others.
        text = self.xss_file()
        self.assertIn("\nselected:\t243\n", text)
        text = text.replace("\nselected:\t243\n", "\nselected:\t249\n")
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write(text)

    def start_settings(self, env=None):
        self.log = os.path.join(self.world, "settings.log")
        inner = " ".join(shlex.quote(a) for a in as_nobody(["xscreensaver-settings", "--debug"]))
        with open(self.log, "w") as log:
            self.settings = subprocess.Popen(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 f"mount --bind {shlex.quote(self.config)} {HOST_CONFIG} && exec {inner}"],
                env=env or self.env, stdout=log, stderr=subprocess.STDOUT)

    def start_daemon(self, env):
        with open(os.path.join(self.world, "daemon.log"), "w") as log:
            self.daemon = subprocess.Popen(as_nobody(["xscreensaver", "--no-splash", "--verbose"]), env=env,
                                           stdout=log, stderr=subprocess.STDOUT)
        self.assertTrue(x11.wait_for(lambda: subprocess.run(["xscreensaver-command", "-version"], env=env,
                                                            capture_output=True).returncode == 0, 30),
                        "the daemon answers")

    def logs(self):
        """The end of the daemon's and the settings program's logs, for a failure's message."""
        tails = []
        for name in ("daemon.log", "settings.log"):
            with open(os.path.join(self.world, name)) as f:
                tails.append(f"--- {name}\n" + "".join(f.readlines()[-25:]))
        return "\n".join(tails)

    def logged(self, text):
        with open(self.log) as f:
            return text in f.read()

    def windows(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               capture_output=True, text=True).stdout.split()
        return [int(w) for w in found]

    def geometry(self, window):
        out = self.server.x("xdotool", "getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=") for line in out.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def keys(self, window, *keys):
        self.server.x("xdotool", "windowfocus", "--sync", str(window))
        self.server.x("xdotool", "key", "--window", str(window), *keys)

    def main_window(self):
        """The settings program's window, which bears the selected saver's name."""
        found = []
        self.assertTrue(x11.wait_for(lambda: found.extend(w for w in self.windows(self.TITLE)
                                                          if self.geometry(w)[0] >= 800) or found, 20),
                        "the settings window shows the saver")
        return found[0]

    def open_saver_settings(self):
        """Presses Settings (Alt+S) and returns the saver's settings dialog: the smaller of
        the two windows that bear the saver's name, moved onto the screen."""
        self.keys(self.main_window(), "alt+s")
        dialogs = []

        def dialog_shown():
            dialogs[:] = [w for w in self.windows(self.TITLE) if self.geometry(w)[0] < 800]
            return dialogs

        self.assertTrue(x11.wait_for(dialog_shown, 20), "the saver's settings dialog opens")
        self.server.x("xdotool", "windowmove", "--sync", str(dialogs[0]), "100", "100")
        return dialogs[0]

    def test_the_description_is_found_and_its_ok_keeps_the_saver(self):
        self.install()
        self.start_settings()
        self.assertTrue(x11.wait_for(lambda: self.logged(f"reading {HOST_CONFIG}/slidesaver.xml"), 30),
                        "the settings program reads slidesaver.xml for the entry")
        self.assertFalse(self.logged("slidesaver.xml does not exist"))
        dialog = self.open_saver_settings()
        before = self.xss_file()
        # From the Saver field: past Browse to the slider, which End takes to five seconds;
        # then past the description, Documentation, Reset to Defaults and Cancel to Save.
        self.keys(dialog, "Tab", "Tab", "End", "Tab", "Tab", "Tab", "Tab", "Tab", "Return")
        self.assertTrue(x11.wait_for(lambda: self.xss_file() != before, 20), "Save writes ~/.xscreensaver")

        words = shlex.split(entry_of(self.xss_file(), "Loud"))
        self.assertEqual(words[0], f"{self.bin}/slidesaver")
        self.assertIn("/s", words)
        self.assertEqual(words[words.index("--saver") + 1], self.saver)
        self.assertEqual(words[words.index("--effect-seconds") + 1], "5")
        self.end(self.settings)
        self.settings = None
        self.assertShownAtThePace(entry_of(self.xss_file(), "Loud"))

    def test_the_sound_goes_with_the_preview_to_full_screen(self):
        self.install()
        preview, full = (os.path.join(self.runtime, f) for f in ("preview.raw", "full.raw"))
        sound = dict(self.env, SDL_AUDIODRIVER="disk")
        self.start_settings(dict(sound, SDL_DISKAUDIOFILE=preview))
        self.assertTrue(x11.wait_for(lambda: growing(preview), 30), "the small preview plays the sound")
        self.start_daemon(dict(sound, SDL_DISKAUDIOFILE=full))
        small = set(self.our_savers())
        self.assertTrue(small)
        self.keys(self.main_window(), "alt+p")
        self.assertTrue(x11.wait_for(lambda: not small & set(self.our_savers()), 20), "the small preview ends")
        self.assertTrue(x11.wait_for(lambda: growing(full), 30), "the full-screen copy plays the sound\n" + self.logs())
        self.assertEqual(len(self.our_savers()), 1)
        self.assertFalse(growing(preview))

    def assertShownAtThePace(self, command):
        """Runs the command through the shell, as XScreenSaver's daemon runs a hack's
        command; the first slide's wipe is still under way after a second."""
        final = self.rendered()
        proc = subprocess.Popen(as_nobody(["/bin/sh", "-c", "exec " + command]), env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            self.assertTrue(x11.wait_for(lambda: self.server.windows_named("slidesaver"), 20))
            x11.time.sleep(1.0)
            midway = self.server.screenshot()
            self.assertIsNotNone(x11.ImageChops.difference(midway, final).getbbox(), "a paced wipe is under way")
            self.assertEqual(midway.getpixel((5, 512)), (0x20, 0x30, 0x40), "the wipe enters from the right")
            self.assertTrue(x11.first_slide_shown(self.server))
            self.assertIsNone(x11.ImageChops.difference(self.server.screenshot(), final).getbbox())
        finally:
            proc.terminate()
            errors = proc.communicate(timeout=10)[1]
        self.assertEqual(proc.returncode, 0, errors)

    def rendered(self):
        out = os.path.join(self.world, "render")
        x11.run(os.path.join(self.bin, "saverpack"), "render", self.made, "--screen", "1280x1024", "--ticks", "1",
                "-o", out)
        return x11.Image.open(os.path.join(out, "tick-001.png")).convert("RGB")


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
