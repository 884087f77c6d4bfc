#!/usr/bin/python3
"""Runs scripts/compare-runs on a copy of a real gaugehost run with one fault put into the copy;
the fault must be caught. usage: compare_runs_test.py GAUGEHOST SOURCE_ROOT"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw

GAUGEHOST, SOURCE = sys.argv[1], sys.argv[2]
SCRIPT = os.path.join(SOURCE, "scripts", "compare-runs")
SHOTS = ("03-radios_", "09-on-the-radial_", "dme-rmt_")


class CompareRunsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="compare-runs-")
        cls.run_a = os.path.join(cls.work, "a")
        subprocess.run([GAUGEHOST, "-o", cls.run_a, "-q", "--no-progress"], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        # The shots the cases change, and no others: every comparison reads every picture.
        for name in os.listdir(cls.run_a):
            if name.endswith(".png") and not name.startswith(SHOTS):
                os.remove(os.path.join(cls.run_a, name))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def copy(self):
        b = tempfile.mkdtemp(dir=self.work)
        shutil.rmtree(b)
        shutil.copytree(self.run_a, b)
        return b

    def compare(self, b, *options):
        """Two copies of one Linux run are compared as the same drawing layer unless `wine` is asked for."""
        extra = [] if "wine" in options else ["--same-drawing"]
        result = subprocess.run(["/usr/bin/python3", SCRIPT, self.run_a, b, "--diff-dir", tempfile.mkdtemp(dir=self.work)]
                                + extra, capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_the_clocks_erased_upper_line_is_caught(self):
        b = self.copy()
        path = os.path.join(b, "09-on-the-radial_avionics.png")
        image = Image.open(path).convert("RGB")
        ImageDraw.Draw(image).rectangle((740, 12, 1000, 85), fill=image.getpixel((760, 20)))
        image.save(path)
        status, out = self.compare(b)
        self.assertEqual(status, 1, out)
        self.assertIn("09-on-the-radial_avionics.png: fields differ: CLOCK.TopField", out)

    def test_an_unchanged_copy_agrees(self):
        status, out = self.compare(self.copy())
        self.assertEqual(status, 0, out)
        self.assertIn("parity: Linux and Windows agree", out)

    def test_the_clocks_upper_line_is_compared_where_wine_draws_it(self):
        # Wine ends far-aligned text 1/3 em right of the Linux place: 65 px / 3 = 22 px for the
        # clock's upper line. Moved by that much it agrees; 4 px further it must not.
        for extra, caught in ((0, False), (4, True)):
            with self.subTest(extra=extra):
                b = self.copy()
                path = os.path.join(b, "09-on-the-radial_avionics.png")
                image = Image.open(path).convert("RGB")
                line = image.crop((740, 12, 960, 85))
                ImageDraw.Draw(image).rectangle((740, 12, 1000, 85), fill=image.getpixel((760, 20)))
                image.paste(line, (740 + 22 + extra, 12))
                image.save(path)
                _, out = self.compare(b, "wine")
                # The copy draws the separator as Linux does: its listed difference is gone.
                self.assertIn("CLOCK.Separator is listed as a known Wine difference but agrees now", out)
                self.assertEqual("CLOCK.TopField" in out.split("09-on-the-radial_avionics.png: fields differ:")[1]
                                 .split("\n")[0], caught, out)

    def test_a_wrong_digit_or_another_moment_is_caught_in_the_dme_windows(self):
        # A digit's segments lit in the DME's distance window; then the whole panel from another
        # moment of the run.
        b = self.copy()
        path = os.path.join(b, "dme-rmt_avionics.png")
        image = Image.open(path).convert("RGB")
        ImageDraw.Draw(image).rectangle((560, 203, 566, 226), fill=(0xDB, 0x12, 0x00))
        image.save(path)
        shutil.copy(os.path.join(b, "03-radios_avionics.png"), os.path.join(b, "09-on-the-radial_avionics.png"))
        status, out = self.compare(b)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, r"dme-rmt_avionics.png: fields differ: [^\n]*DME.DistanceField")
        self.assertIn("09-on-the-radial_avionics.png: fields differ:", out)

    def test_a_picture_in_one_run_only_fails(self):
        b = self.copy()
        shutil.copy(os.path.join(b, "03-radios_avionics.png"), os.path.join(b, "99-extra_panel-at-night.png"))
        status, out = self.compare(b)
        self.assertEqual(status, 1, out)
        self.assertIn("99-extra_panel-at-night.png: only in Windows", out)
        # Under the Wine rules too: its shot has no lit layer that explains it.
        status, out = self.compare(b, "wine")
        self.assertEqual(status, 1, out)
        self.assertIn("99-extra_panel-at-night.png: only in Windows", out)

    def test_a_state_file_that_differs_fails(self):
        b = self.copy()
        for root, _, names in os.walk(os.path.join(b, "home")):
            for n in names:
                with open(os.path.join(root, n), "ab") as f:
                    f.write(b"x")
                status, out = self.compare(b)
                self.assertEqual(status, 1, out)
                self.assertIn(f"home/{os.path.relpath(os.path.join(root, n), os.path.join(b, 'home'))}: the bytes differ", out)
                return
        self.fail("the run left no state files")

    def test_a_misspelled_or_empty_folder_is_bad_input(self):
        empty = tempfile.mkdtemp(dir=self.work)
        for other in (self.run_a + "-misspelled", empty):
            status, out = self.compare(other)
            self.assertEqual(status, 2, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
