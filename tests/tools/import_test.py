#!/usr/bin/python3
"""saverpack build with photos of every format that cameras, phones and screenshots give,
each written by an independent writer (ImageMagick, Pillow, cwebp, heif-enc, exiftool):
built into a saver, extracted with saverpack extract and compared with an independent
decode of the same file (Pillow; heif-convert for HEIC), composited onto the saver's
background where the picture is transparent.

Usage: import_test.py SAVERPACK
"""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest

from PIL import Image, ImageChops, ImageDraw, ImageOps, ImageStat

SAVERPACK = None
BACK = (0x20, 0x40, 0x60)
# Mean difference per channel that JPEG's loss at quality 92 stays within on these pictures
# (most of it is the halved colour resolution along the red block's sharp edges).
MAX_MEAN_DIFFERENCE = 5.0


def tool(*args):
    subprocess.run(args, check=True, capture_output=True)


def saverpack(*args):
    return subprocess.run([SAVERPACK, *args], capture_output=True, text=True)


def source_picture(path, size=(96, 64), alpha=True):
    """Asymmetric, so that any turn or mirror shows: a gradient, a red block in the top-left
    corner, a white bar along the bottom; with alpha, a left half fading to transparent."""
    w, h = size
    picture = Image.new("RGBA", size)
    for x in range(w):
        for y in range(h):
            picture.putpixel((x, y), (40 + 200 * x // w, 180 - 120 * y // h, 90, 255))
    draw = ImageDraw.Draw(picture)
    draw.rectangle([2, 2, w // 4, h // 3], fill=(230, 20, 20, 255))
    draw.rectangle([0, h - 6, w - 1, h - 1], fill=(250, 250, 250, 255))
    if alpha:
        for x in range(w // 2):
            for y in range(h // 3, h - 6):
                r, g, b, _ = picture.getpixel((x, y))
                picture.putpixel((x, y), (r, g, b, 255 * x // (w // 2)))
    picture.save(path)


def on_background(picture):
    with picture:
        picture = picture.convert("RGBA")
    background = Image.new("RGBA", picture.size, BACK + (255,))
    return Image.alpha_composite(background, picture).convert("RGB")


def mean_difference(a, b):
    return max(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).mean)


class Saver:
    """A saver built from one picture into its own folder."""

    def __init__(self, folder, picture, extra=""):
        self.folder = folder
        self.base = os.path.join(folder, "out", "Photo")
        os.makedirs(os.path.dirname(self.base), exist_ok=True)
        with open(os.path.join(folder, "m.toml"), "w") as f:
            f.write(f'SaverName = "Photo"\nBackColor = "#204060"\n{extra}\n[[Pictures]]\nFile = "{picture}"\n')

    def build(self):
        return saverpack("build", os.path.join(self.folder, "m.toml"), "-o", self.base)

    def extracted(self):
        out = os.path.join(self.folder, "extracted.png")
        r = saverpack("extract", self.base, "1", out)
        assert r.returncode == 0, r.stderr
        return Image.open(out).convert("RGB")

    def stored(self):
        """The stored file's bytes and the extension the pack records."""
        info = json.loads(saverpack("info", self.base).stdout)
        entry = info["pack"]["Entries"][0]
        with open(self.base + ".epi", "rb") as f:
            f.seek(entry["Offset"])
            return f.read(entry["Size"]), entry["Ext"]


class Import(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.source = os.path.join(self.dir, "source.png")
        source_picture(self.source)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def heif_reference(self, heic):
        png = self.path("heif-reference.png")
        tool("heif-convert", heic, png)
        return Image.open(png)

    # Each format: its writer, and the independent decode that the saver's picture must match.
    def formats(self):
        p = self.path
        return [
            ("png", lambda: shutil.copy(self.source, p("photo.png")), Image.open),
            ("gif", lambda: tool("convert", self.source, "+dither", p("photo.gif")), Image.open),
            ("tif", lambda: tool("convert", self.source, p("photo.tif")), Image.open),
            ("webp", lambda: tool("cwebp", "-quiet", "-lossless", self.source, "-o", p("photo.webp")), Image.open),
            ("heic", lambda: tool("heif-enc", "-q", "95", self.source, "-o", p("photo.heic")), self.heif_reference),
            ("jpg", lambda: tool("convert", self.source, "-background", "#204060", "-flatten", "-quality", "95",
                                 p("photo.jpg")), Image.open),
            ("bmp", lambda: tool("convert", self.source, "-background", "#204060", "-flatten", "BMP3:" + p("photo.bmp")),
             Image.open),
        ]

    def test_every_format_is_stored_as_the_picture_it_shows(self):
        for ext, write, reference in self.formats():
            with self.subTest(ext):
                write()
                name = "photo." + ext
                saver = Saver(self.dir, name)
                r = saver.build()
                self.assertEqual(r.returncode, 0, r.stderr)
                stored, stored_ext = saver.stored()
                kept = ext in ("jpg", "bmp")
                self.assertEqual(stored_ext, "." + ext if kept else ".jpg")
                if kept:
                    with open(self.path(name), "rb") as f:
                        self.assertEqual(stored, f.read(), "BMP and JPEG are stored byte for byte")
                else:
                    self.assertIn("converted from", r.stderr)
                expected = on_background(reference(self.path(name)))
                self.assertLess(mean_difference(saver.extracted(), expected), MAX_MEAN_DIFFERENCE)

    def test_every_exif_orientation_comes_out_upright(self):
        # 96x64 turns without loss (whole blocks); 90x60 leaves partial blocks at its edges,
        # which only a transposition keeps whole, and is decoded and turned otherwise.
        for size in ((96, 64), (90, 60)):
            source_picture(self.path("upright.png"), size, alpha=False)
            upright = Image.open(self.path("upright.png")).convert("RGB")
            for orientation in range(1, 9):
                with self.subTest(size=size, orientation=orientation):
                    # The camera stores the picture as it lay; the tag says how to turn it back.
                    photo = self.path("turned.jpg")
                    lying = upright.transpose(self.inverse(orientation)) if orientation > 1 else upright
                    lying.save(photo, quality=95)
                    tool("exiftool", "-q", "-n", f"-Orientation={orientation}", "-overwrite_original", photo)
                    saver = Saver(self.dir, "turned.jpg")
                    r = saver.build()
                    self.assertEqual(r.returncode, 0, r.stderr)
                    with Image.open(photo) as taken:
                        expected = ImageOps.exif_transpose(taken).convert("RGB")
                    self.assertEqual(expected.size, size, "the independent decoder turns it upright too")
                    self.assertLess(mean_difference(saver.extracted(), expected), MAX_MEAN_DIFFERENCE)
                    stored, _ = saver.stored()
                    self.assertIn(Image.open(io.BytesIO(stored)).getexif().get(0x0112), (None, 1),
                                  "no viewer turns the stored picture again")
                    lossless = orientation > 1 and (size == (96, 64) or orientation == 5)
                    self.assertEqual("without loss" in r.stderr, lossless, r.stderr)

    @staticmethod
    def inverse(orientation):
        """The turn that takes an upright picture to the way a camera with this tag stored it."""
        return {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,
                5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_90, 7: Image.Transpose.TRANSVERSE,
                8: Image.Transpose.ROTATE_270}[orientation]

    def test_max_size_scales_larger_pictures_down(self):
        tool("convert", self.source, "-background", "#204060", "-flatten", "-quality", "95", self.path("big.jpg"))
        for max_size, expected in (('"48x48"', (48, 32)), ('"200x100"', None), ('"96x16"', (24, 16))):
            with self.subTest(max_size):
                saver = Saver(self.dir, "big.jpg", f"MaxSize = {max_size}")
                r = saver.build()
                self.assertEqual(r.returncode, 0, r.stderr)
                picture = saver.extracted()
                self.assertEqual(picture.size, expected or (96, 64))
                if expected:
                    reference = Image.open(self.path("big.jpg")).convert("RGB").resize(expected, Image.Resampling.BOX)
                    self.assertLess(mean_difference(picture, reference), 2 * MAX_MEAN_DIFFERENCE)
        for bad in ('"0x10"', '"10"', '"axb"', "12"):
            r = Saver(self.dir, "big.jpg", f"MaxSize = {bad}").build()
            self.assertNotEqual(r.returncode, 0)
            self.assertIn("MaxSize", r.stderr)

    @staticmethod
    def files(saver):
        contents = {}
        for ext in (".epc", ".epi"):
            with open(saver.base + ext, "rb") as f:
                contents[ext] = f.read()
        return contents

    def test_a_damaged_file_stops_the_build_and_leaves_the_saver_whole(self):
        for ext, write, _ in self.formats():
            with self.subTest(ext):
                write()
                name = "photo." + ext
                saver = Saver(self.dir, name)
                self.assertEqual(saver.build().returncode, 0)
                before = self.files(saver)
                with open(self.path(name), "rb") as f:
                    head = f.read(40)
                with open(self.path(name), "wb") as f:
                    f.write(head)
                r = saver.build()
                self.assertNotEqual(r.returncode, 0)
                errors = [line for line in r.stderr.splitlines() if line.startswith("saverpack:")]
                self.assertEqual(len(errors), 1, r.stderr)
                self.assertIn(name, errors[0])
                self.assertEqual(before, self.files(saver))


class NewManifest(unittest.TestCase):
    """saverpack new: a manifest from a folder of mixed files, ready to build."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.folder = os.path.join(self.dir, "Trip.2024")
        os.makedirs(os.path.join(self.folder, "sub"))
        for name, color in (("img10.jpg", "red"), ("IMG2.png", "blue"), ("img1.bmp", "green"), ("sub/x.gif", "white")):
            tool("convert", "-size", "8x6", "xc:" + color, os.path.join(self.folder, name))
        tool("exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2024:06:01 10:00:00",
             os.path.join(self.folder, "img10.jpg"))
        with open(os.path.join(self.folder, "notes.txt"), "w") as f:
            f.write("not a picture")
        self.manifest = os.path.join(self.dir, "trip.toml")

    def tearDown(self):
        self.tmp.cleanup()

    def new(self, *args, folder=None):
        return saverpack("new", folder or self.folder, "-o", self.manifest, "--force", *args)

    def pictures(self):
        with open(self.manifest, "rb") as f:
            manifest = tomllib.load(f)
        return manifest, [(p["File"], p.get("Text")) for p in manifest["Pictures"]]

    def test_pictures_in_natural_order_with_captions_from_names_or_dates(self):
        cases = [
            ((), [("Trip.2024/img1.bmp", None), ("Trip.2024/IMG2.png", None), ("Trip.2024/img10.jpg", None)]),
            (("--captions", "filename"),
             [("Trip.2024/img1.bmp", "img1"), ("Trip.2024/IMG2.png", "IMG2"), ("Trip.2024/img10.jpg", "img10")]),
            (("--captions", "date", "--recursive"),
             [("Trip.2024/img1.bmp", None), ("Trip.2024/IMG2.png", None), ("Trip.2024/img10.jpg", "2024-06-01"),
              ("Trip.2024/sub/x.gif", None)]),
        ]
        for args, expected in cases:
            with self.subTest(args):
                r = self.new(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                progress = [line for line in r.stderr.splitlines() if line.startswith("[")]
                self.assertEqual(len(progress), len(expected), "a line of progress per picture")
                manifest, pictures = self.pictures()
                self.assertEqual(pictures, expected)
                self.assertEqual((manifest["SaverName"], manifest["MaxSize"]), ("Trip-2024", "3840x2160"))
                built = saverpack("build", self.manifest, "-o", os.path.join(self.dir, "Trip-2024"))
                self.assertEqual(built.returncode, 0, built.stderr)

    def test_a_name_the_record_cannot_hold_still_makes_a_manifest_that_builds(self):
        odd = os.path.join(self.dir, "odd")
        os.mkdir(odd)
        long_name = "\u65e5\u672c trip \u00e9t\u00e9 " + "x" * 300
        Image.new("RGB", (4, 4), "red").save(os.path.join(odd, long_name[:200] + ".png"))
        r = self.new("--captions", "filename", folder=odd)
        self.assertEqual(r.returncode, 0, r.stderr)
        _, pictures = self.pictures()
        self.assertEqual(pictures[0][1], "??" + long_name[2:200], "what Windows-1252 cannot write is a question mark")
        built = saverpack("build", self.manifest, "-o", os.path.join(self.dir, "Odd"))
        self.assertEqual(built.returncode, 0, built.stderr)

    def test_an_existing_manifest_is_kept_without_force(self):
        with open(self.manifest, "w") as f:
            f.write("mine")
        r = saverpack("new", self.folder, "-o", self.manifest)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("--force", r.stderr)
        with open(self.manifest) as f:
            self.assertEqual(f.read(), "mine")

    def test_more_than_a_saver_holds_takes_the_first_255(self):
        many = os.path.join(self.dir, "many")
        os.mkdir(many)
        for i in range(1, 258):
            Image.new("RGB", (4, 4), (i % 256, 0, 0)).save(os.path.join(many, f"p{i}.png"))
        r = self.new(folder=many)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("257 pictures found; a saver holds 255: taking the first 255 in order", r.stderr)
        _, pictures = self.pictures()
        self.assertEqual((len(pictures), pictures[-1][0]), (255, "many/p255.png"))
        built = saverpack("build", self.manifest, "-o", os.path.join(self.dir, "Many"), "-q")
        self.assertEqual(built.returncode, 0, built.stderr)


if __name__ == "__main__":
    SAVERPACK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
