"""What the tests of the Windows programs under Wine share: running a program under Wine,
Windows paths, the registry as Wine's reg prints it, and the virtual display's pixels."""
import os
import re
import subprocess
import tempfile
import time

from PIL import Image

WINE_RUN = None  # scripts/wine-run: set by each test program from its arguments
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
DESKTOP = r"HKCU\Control Panel\Desktop"


def winpath(path):
    return "Z:" + path.replace("/", "\\")


def wine(*args, timeout=120):
    """Runs a program under Wine to its end. Its output goes through files, not pipes: the
    Wine services that a program starts would keep a pipe open long after it has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        def text(f):
            f.seek(0)
            return f.read().decode("utf-8", errors="replace")
        try:
            code = subprocess.run([WINE_RUN, *args], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired as e:
            raise subprocess.TimeoutExpired(e.cmd, e.timeout, output=text(out)) from None
        return subprocess.CompletedProcess(args, code, stdout=text(out), stderr=text(err))


def start(*args):
    """Starts a program under Wine and leaves it running."""
    return subprocess.Popen([WINE_RUN, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)


def ended(test, proc, seconds=120):
    """Fails the test unless the program ends within the time, with exit code 0."""
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        test.fail("the program did not end")
    test.assertEqual(proc.returncode, 0)


def reg_values(key):
    """The values of the key as Wine's reg prints them ({name: (type, data)}), or None."""
    proc = wine("reg", "query", key)
    if proc.returncode != 0:
        return None
    values = {}
    for line in proc.stdout.splitlines():
        match = re.match(r"^ {4}(.+?) {4}(REG_\w+) {4}(.*)$", line.rstrip("\r"))
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


def reg_key_exists(key):
    return wine("reg", "query", key).returncode == 0


def screenshot(window="root"):
    png = tempfile.mktemp(suffix=".png")
    subprocess.run(["import", "-window", str(window), png], check=True, capture_output=True)
    image = Image.open(png).convert("RGB")
    os.unlink(png)
    return image


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def visible_window(name):
    """The X window id of a visible window with the name, or None."""
    proc = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return proc.stdout.split()[0] if proc.returncode == 0 and proc.stdout.split() else None
