#!/usr/bin/env python3
"""saverpack against saver files written by an independent writer.

The settings record and the image pack are written here with Python's struct module,
straight from the byte tables of the file formats; the pictures come from ImageMagick.
saverpack info must report every field as written, and saverpack extract must decode
the pictures to the pixels that ImageMagick and djpeg decode.

Usage: saverpack_test.py PATH/TO/saverpack
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

SAVERPACK = None

CAPTION = struct.Struct("<256s20sibiiHH")  # Text, Font.Name, Font.Size, Font.Style, Font.Color, Position, X, Y
assert CAPTION.size == 293


def caption(text=b"", name=b"", size=0, style=0, color=0, position=0, x=0, y=0):
    return CAPTION.pack(text, name, size, style, color, position, x, y)


def settings_record(fields, captions):
    blob = bytearray(77965)
    blob[0:100] = fields["SaverName"].ljust(100, b"\0")
    blob[100] = fields["Reserved"]
    blob[101] = len(captions)
    for i, c in enumerate(captions):
        blob[102 + 293 * i:102 + 293 * (i + 1)] = c
    struct.pack_into("<i", blob, 75110, fields["BackColor"])
    blob[75114] = fields["FitToScreen"]
    struct.pack_into("<i", blob, 75115, fields["IntervalSeconds"])
    blob[75119] = fields["Sequential"]
    blob[75120:75140] = bytes(fields["Transitions"])
    blob[75140] = fields["HasSound"]
    blob[75141] = fields["SoundOn"]
    blob[75142:75147] = fields["SoundExt"].ljust(5, b"\0")
    blob[75147] = fields["ShowTitle"]
    blob[75148:75148 + len(fields["IntroText"])] = fields["IntroText"]
    blob[77197:77197 + len(fields["AuthorUrl"])] = fields["AuthorUrl"]
    blob[77453:77453 + len(fields["AuthorCompany"])] = fields["AuthorCompany"]
    blob[77709:77965] = fields["AuthorCopyright"].ljust(256, b"\0")
    return bytes(blob)


def pack_file(pictures, index_entries=None):
    """pictures: list of (bytes, ext). The index holds one 13-byte entry per picture."""
    body = bytearray(b"varnholt bundle")
    index = bytearray(b"\0")
    for data, ext in pictures:
        index += struct.pack("<ii5s", len(body), len(data), ext)
        body += data
    body += index
    body += struct.pack("<i", len(index))
    return bytes(body)


def run(*args, check=True):
    return subprocess.run([SAVERPACK, *args], capture_output=True, text=True, check=check)


def convert(*args):
    subprocess.run(["convert", *args], check=True, capture_output=True)


def ppm_pixels(path):
    """The RGB bytes of a binary PPM file."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class IndependentSaver(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        d = cls.tmp.name
        cls.dir = d
        convert("-size", "37x23", "gradient:red-blue", "-type", "truecolor", "BMP3:" + os.path.join(d, "a.bmp"))
        convert("-size", "31x17", "plasma:", "-seed", "1", "-colors", "16", "-type", "palette", "BMP3:" + os.path.join(d, "b.bmp"))
        convert("-size", "64x48", "gradient:yellow-navy", "-quality", "90", os.path.join(d, "c.jpg"))
        pictures = []
        for name, ext in [("a.bmp", b".bmp"), ("b.bmp", b".bmp"), ("c.jpg", b".jpeg")]:
            with open(os.path.join(d, name), "rb") as f:
                pictures.append((f.read(), ext))
        pictures.append((b"not a picture", b".txt"))
        cls.pictures = pictures
        cls.fields = {
            "SaverName": b"Oc\xe9an",  # Windows-1252 e-acute
            "Reserved": 7,
            "BackColor": 0x00336699,
            "FitToScreen": 1,
            "IntervalSeconds": 30,
            "Sequential": 0,
            "Transitions": [1, 0, 2] + [0] * 16 + [1],
            "HasSound": 1,
            "SoundOn": 0,
            "SoundExt": b".mp3x",  # five characters, no terminator
            "ShowTitle": 1,
            "IntroText": b"line one\r\nline \x80 two",
            "AuthorUrl": b"https://example.org",
            "AuthorCompany": b"",
            "AuthorCopyright": b"C" * 256,
        }
        cls.captions = [
            caption(b"first\r\nsecond", b"Arial", 24, 0x13, 0x00FFFF, 4, 0, 0),
            caption(b"", b"A" * 20, -3, 0, 0, -1, 65535, 300),
            caption(b"third", b"Times\0junk", 10, 2, 0x123456, 1000, 5, 6),
            caption(),
        ]
        with open(os.path.join(d, "Ocean.epc"), "wb") as f:
            f.write(settings_record(cls.fields, cls.captions))
        with open(os.path.join(d, "Ocean.epi"), "wb") as f:
            f.write(pack_file(pictures))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def info(self, saver):
        return json.loads(run("info", saver).stdout)

    def test_info_reports_every_settings_field(self):
        s = self.info(os.path.join(self.dir, "Ocean.scr"))["settings"]
        f = self.fields
        self.assertEqual(s["SaverName"], "Océan")
        self.assertEqual(s["Reserved"], 7)
        self.assertEqual(s["ImageCount"], 4)
        self.assertEqual(s["BackColor"], 0x336699)
        self.assertEqual((s["FitToScreen"], s["IntervalSeconds"], s["Sequential"]), (1, 30, 0))
        self.assertEqual(s["Transitions"], f["Transitions"])
        self.assertEqual((s["HasSound"], s["SoundOn"], s["SoundExt"], s["ShowTitle"]), (1, 0, ".mp3x", 1))
        self.assertEqual(s["IntroText"], "line one\r\nline € two")
        self.assertEqual((s["AuthorUrl"], s["AuthorCompany"], s["AuthorCopyright"]), ("https://example.org", "", "C" * 256))
        self.assertEqual(s["Captions"][0], {"Text": "first\r\nsecond",
                                            "Font": {"Name": "Arial", "Size": 24, "Style": 0x13, "Color": 0xFFFF},
                                            "Position": 4, "X": 0, "Y": 0})
        self.assertEqual(s["Captions"][1]["Font"]["Name"], "A" * 20)
        self.assertEqual((s["Captions"][1]["Position"], s["Captions"][1]["X"], s["Captions"][1]["Y"]), (-1, 65535, 300))
        self.assertEqual(s["Captions"][2]["Font"]["Name"], "Times")
        self.assertEqual(len(s["Captions"]), 4)

    def test_info_reports_the_pack_index(self):
        p = self.info(os.path.join(self.dir, "Ocean"))["pack"]
        self.assertTrue(p["SignatureOk"])
        self.assertEqual(p["IndexLength"], 1 + 13 * 4)
        offset = 15
        for entry, (data, ext) in zip(p["Entries"], self.pictures):
            self.assertEqual(entry, {"Offset": offset, "Size": len(data), "Ext": ext.decode()})
            offset += len(data)
        self.assertEqual(len(p["Entries"]), 4)

    def test_info_of_missing_files_is_null(self):
        self.assertEqual(self.info(os.path.join(self.dir, "Nothing.scr")), {"settings": None, "pack": None})

    def test_extract_decodes_like_independent_decoders(self):
        for number, name in [(1, "a.bmp"), (2, "b.bmp"), (3, "c.jpg")]:
            out = os.path.join(self.dir, f"out{number}.png")
            run("extract", os.path.join(self.dir, "Ocean.scr"), str(number), out)
            ours, theirs = os.path.join(self.dir, "ours.ppm"), os.path.join(self.dir, "theirs.ppm")
            convert(out, "-depth", "8", ours)
            if name.endswith(".jpg"):
                subprocess.run(["djpeg", "-outfile", theirs, os.path.join(self.dir, name)], check=True)
            else:
                convert(os.path.join(self.dir, name), "-type", "truecolor", "-depth", "8", theirs)
            self.assertEqual(ppm_pixels(ours), ppm_pixels(theirs), name)

    def test_extract_refuses_entries_without_a_picture(self):
        for number in ["4", "5"]:
            r = run("extract", os.path.join(self.dir, "Ocean.scr"), number, os.path.join(self.dir, "x.png"), check=False)
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("holds no picture", r.stderr)
            self.assertEqual(r.stderr.count("\n"), 1)


MANIFEST = """
SaverName = "Blue Sea"
Reserved = 3
BackColor = "#102030"
FitToScreen = false
IntervalSeconds = 12
Sequential = 0
Transitions = [2, 20]
ShowTitle = true
IntroText = "Hello\\nWorld"
AuthorUrl = "u"
AuthorCompany = "c"
AuthorCopyright = "© me"
Sound = "tune.mid"
SoundOn = false

[[Pictures]]
File = "p.bmp"
Text = "One\\nTwo"
Font = { Name = "Arial", Size = 20, Style = ["bold", "strikeout"], Color = "#FF8000" }
Position = "bottom-right"

[[Pictures]]
File = "p.jpg"
Position = "free"
X = 7
Y = 9
"""


class ManifestBuild(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        convert("-size", "8x6", "xc:green", "BMP3:" + os.path.join(self.dir, "p.bmp"))
        convert("-size", "8x6", "xc:green", os.path.join(self.dir, "p.jpg"))
        with open(os.path.join(self.dir, "tune.mid"), "wb") as f:
            f.write(b"MThd")

    def tearDown(self):
        self.tmp.cleanup()

    def build(self, manifest):
        path = os.path.join(self.dir, "m.toml")
        with open(path, "w") as f:
            f.write(manifest)
        return run("build", path, "-o", os.path.join(self.dir, "out", "Sea"), check=False)

    def test_build_sets_every_field(self):
        os.mkdir(os.path.join(self.dir, "out"))
        r = self.build(MANIFEST)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("[2/2]", r.stderr)
        info = json.loads(run("info", os.path.join(self.dir, "out", "Sea.scr")).stdout)
        s = info["settings"]
        self.assertEqual((s["SaverName"], s["Reserved"], s["ImageCount"], s["BackColor"]), ("Blue Sea", 3, 2, 0x302010))
        self.assertEqual((s["FitToScreen"], s["IntervalSeconds"], s["Sequential"], s["ShowTitle"]), (0, 12, 0, 1))
        self.assertEqual(s["Transitions"], [0, 1] + [0] * 17 + [1])
        self.assertEqual((s["HasSound"], s["SoundOn"], s["SoundExt"]), (1, 0, ".mid"))
        self.assertEqual((s["IntroText"], s["AuthorCopyright"]), ("Hello\r\nWorld", "© me"))
        self.assertEqual(s["Captions"][0], {"Text": "One\r\nTwo",
                                            "Font": {"Name": "Arial", "Size": 20, "Style": 9, "Color": 0x0080FF},
                                            "Position": 5, "X": 0, "Y": 0})
        self.assertEqual((s["Captions"][1]["Position"], s["Captions"][1]["X"], s["Captions"][1]["Y"]), (-1, 7, 9))
        entries = info["pack"]["Entries"]
        self.assertEqual([e["Ext"] for e in entries], [".bmp", ".jpg"])
        with open(os.path.join(self.dir, "p.jpg"), "rb") as f:
            jpeg = f.read()
        with open(os.path.join(self.dir, "out", "Sea.epi"), "rb") as f:
            pack = f.read()
        self.assertEqual(pack[entries[1]["Offset"]:entries[1]["Offset"] + len(jpeg)], jpeg)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "out", "Sea.mid")))

    def test_bad_manifests_fail_with_one_clear_line(self):
        cases = [
            (MANIFEST.replace('"#102030"', '"blue"'), "BackColor"),
            (MANIFEST.replace('"p.jpg"', '"missing.jpg"'), "Pictures[2].File"),
            (MANIFEST.replace("[2, 20]", "[0]"), "Transitions[0]"),
            (MANIFEST.replace('"Blue Sea"', '"Blue \u4e16"'), "SaverName"),
            (MANIFEST + "\n[broken", "m.toml:"),
            (MANIFEST.replace("IntervalSeconds", "IntervalSecond"), "IntervalSecond: is not a key here"),
            (MANIFEST.replace('File = "p.jpg"', 'File = "p.jpg"\nCaption = "x"'), "Pictures[2].Caption"),
        ]
        for manifest, where in cases:
            r = self.build(manifest)
            self.assertNotEqual(r.returncode, 0, where)
            errors = [line for line in r.stderr.splitlines() if line.startswith("saverpack:")]
            self.assertEqual(len(errors), 1, r.stderr)
            self.assertIn(where, errors[0])


def png_pixel_rows(path):
    """The RGB rows of a PNG file, through ImageMagick."""
    ppm = path + ".ppm"
    convert(path, "-depth", "8", ppm)
    width, height, data = ppm_pixels(ppm)
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


class RenderShow(unittest.TestCase):
    """saverpack render runs the real engine: slide order, effects, fits, sound, halts."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def saver(self, manifest, pictures=(("red.bmp", "8x6", "red"),)):
        for name, size, colour in pictures:
            convert("-size", size, "xc:" + colour, "BMP3:" + os.path.join(self.dir, name))
        path = os.path.join(self.dir, "m.toml")
        with open(path, "w") as f:
            f.write(manifest)
        run("build", path, "-o", os.path.join(self.dir, "Sea"), "--quiet")
        return os.path.join(self.dir, "Sea.scr")

    def render(self, saver, *args):
        return run("render", saver, *args).stdout.splitlines()

    @staticmethod
    def ticks(lines):
        return [tuple(int(w) for w in line.split()[3::2]) for line in lines if line.startswith("tick")]

    def test_random_order_repeats_the_same_show(self):
        pictures = "".join('[[Pictures]]\nFile = "red.bmp"\n' for _ in range(5))
        saver = self.saver("Sequential = false\nTransitions = [1]\n" + pictures)
        self.assertEqual(self.ticks(self.render(saver, "--screen", "64x48")),
                         [(s, 1) for s in [5, 0, 3, 4, 5, 1, 0, 1, 0, 4]])
        pictures = "".join('[[Pictures]]\nFile = "red.bmp"\n' for _ in range(3))
        saver = self.saver("Sequential = false\nTransitions = [1, 2, 3, 4]\n" + pictures)
        self.assertEqual(self.ticks(self.render(saver, "--screen", "64x48")),
                         list(zip([3, 1, 0, 1, 0, 3, 0, 2, 0, 3], [4, 2, 2, 4, 3, 1, 3, 1, 2, 1])))

    def test_sequential_order_with_the_title_page(self):
        pictures = "".join('[[Pictures]]\nFile = "red.bmp"\n' for _ in range(3))
        saver = self.saver("ShowTitle = true\nTransitions = [9]\n" + pictures)
        ticks = self.ticks(self.render(saver, "--screen", "64x48", "--ticks", "8"))
        self.assertEqual([t[0] for t in ticks], [1, 2, 3, 0, 1, 2, 3, 0])

    def test_fit_and_centre_geometry(self):
        blue, red = (0, 0, 255), (255, 0, 0)
        cases = [("true", "800x400", [(512, 126, blue), (512, 130, red), (512, 637, red), (512, 641, blue)]),
                 ("true", "300x600", [(318, 384, blue), (322, 384, red), (702, 384, red), (706, 384, blue)]),
                 ("false", "640x480", [(190, 300, blue), (194, 300, red), (512, 142, blue), (512, 146, red),
                                       (830, 300, red), (834, 300, blue)])]
        for fit, size, probes in cases:
            saver = self.saver(f'BackColor = "#0000FF"\nFitToScreen = {fit}\nTransitions = []\n'
                               '[[Pictures]]\nFile = "pic.bmp"\n', [("pic.bmp", size, "red")])
            out = os.path.join(self.dir, "out")
            lines = self.render(saver, "--ticks", "1", "-o", out)
            self.assertEqual(self.ticks(lines), [(1, 0)])
            rows = png_pixel_rows(os.path.join(out, "tick-001.png"))
            for x, y, colour in probes:
                self.assertEqual(rows[y][x], colour, f"{size} fit={fit} at ({x}, {y})")

    def test_every_step_of_an_effect_is_written(self):
        pictures = '[[Pictures]]\nFile = "red.bmp"\n'
        saver = self.saver("Transitions = [14]\n" + pictures)
        out = os.path.join(self.dir, "steps")
        self.render(saver, "--screen", "64x48", "--ticks", "2", "-o", out, "--every-step")
        steps = sorted(f for f in os.listdir(out) if f.startswith("tick-002-step-"))
        self.assertEqual(len(steps), 201)  # Zoom Out: four bars for 50 steps and a closing fill
        self.assertEqual(steps[-1], "tick-002-step-0201.png")

    def test_sound_commands_and_a_halt(self):
        with open(os.path.join(self.dir, "tune.mp3"), "wb") as f:
            f.write(b"ID3")
        saver = self.saver('Sound = "tune.mp3"\nTransitions = [1]\n[[Pictures]]\nFile = "red.bmp"\n')
        os.remove(os.path.join(self.dir, "Sea.epi"))
        lines = self.render(saver, "--screen", "64x48")
        sound = os.path.join(self.dir, "Sea.mp3")
        self.assertEqual(lines[0], f'sound: open "{sound}" alias mp wait')
        self.assertEqual(lines[1], "sound: play mp repeat")
        self.assertTrue(lines[2].startswith("tick 1 halted: "), lines[2])
        self.assertEqual(lines[3:], ["sound: stop mp", "sound: close mp"])
        self.assertEqual(self.render(saver, "--screen", "64x48", "--preview")[0].split()[:3], ["tick", "1", "halted:"])

    def test_effect_writes_each_step_and_ends_on_the_new_picture(self):
        convert("-size", "40x30", "xc:yellow", "BMP3:" + os.path.join(self.dir, "from.bmp"))
        convert("-size", "50x20", "xc:green", "-quality", "95", os.path.join(self.dir, "to.jpg"))
        out = os.path.join(self.dir, "fx")
        lines = run("effect", "13", os.path.join(self.dir, "from.bmp"), os.path.join(self.dir, "to.jpg"),
                    "-o", out, "--every-step").stdout
        self.assertIn("250 drawing steps", lines)
        self.assertEqual(len([f for f in os.listdir(out) if f.startswith("step-")]), 250)
        final = png_pixel_rows(os.path.join(out, "final.png"))
        self.assertEqual((len(final[0]), len(final)), (50, 20))
        first = png_pixel_rows(os.path.join(out, "step-0001.png"))
        self.assertEqual(first[0][0], (255, 255, 0))  # Zoom In paints nothing at its first step
        self.assertEqual(first[5][45], (0, 0, 0))     # beside the old picture: black


if __name__ == "__main__":
    SAVERPACK = sys.argv.pop(1)
    unittest.main(verbosity=2)
