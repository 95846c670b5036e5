#!/usr/bin/env python3
"""Runs check_layers.py on small source trees made for each case and checks its verdict and report.

Usage: check_layers_test.py   (exits non-zero when a case fails)
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent / "check_layers.py"


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self._temp = tempfile.TemporaryDirectory(prefix="tessary-layers-")
        self.src = pathlib.Path(self._temp.name) / "src"
        # A small tree that follows the order: each file includes its own folder and lower ones.
        self.write("common/result.h", "#pragma once\n#include <string>\n")
        self.write("platform/app_handle.h", '#pragma once\n#include "common/result.h"\n')
        self.write("url/url.h", '#pragma once\n#include "common/result.h"\n')
        self.write("net/http.h", '#pragma once\n#include "platform/app_handle.h"\n')
        self.write("library/x.h", '#pragma once\n#include "url/url.h"\n')
        self.write("library/x.cpp",
                   '#include "library/x.h"\n\n#include <vector>\n#include "net/http.h"\n')
        self.write("shell/y.h", '#pragma once\n#include "library/x.h"\n#include "common/result.h"\n')

    def tearDown(self):
        self._temp.cleanup()

    def write(self, relative, text):
        path = self.src / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")

    def run_check(self):
        done = subprocess.run([sys.executable, str(CHECK), str(self.src)], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout.splitlines()

    def test_a_tree_in_order_passes(self):
        code, lines = self.run_check()
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["layer check: every include follows the layer order"])

    def test_an_upward_include_fails_naming_file_and_line(self):
        self.write("library/x.cpp", '#include "library/x.h"\n\n#include "shell/y.h"\n')
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines[0], 'library/x.cpp:3: library/ includes "shell/y.h" from the '
                                   "higher layer shell/")
        self.assertEqual(lines[-1], "layer check: 1 include(s) against the layer order")

    def test_an_include_across_one_level_fails(self):
        self.write("url/url.cpp", '#include "url/url.h"\n#  include "net/http.h"\n')
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines[0],
                         'url/url.cpp:2: url/ includes "net/http.h" across its own layer (net/)')

    def test_every_bad_include_is_reported(self):
        self.write("common/bad.h", '#include "platform/app_handle.h"\n#include "shell/y.h"\n')
        self.write("app/context.h", '#include "gtk/gtk.h"\n')
        self.write("extra/z.cpp", '#include "common/result.h"\n')
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(lines, [
            'app/context.h:1: includes "gtk/gtk.h", outside every layer',
            'common/bad.h:1: common/ includes "platform/app_handle.h" from the higher layer '
            "platform/",
            'common/bad.h:2: common/ includes "shell/y.h" from the higher layer shell/',
            "extra/z.cpp: the folder extra/ has no place in the layer order",
            "layer check: 4 include(s) against the layer order",
        ])

    def test_angle_includes_and_other_files_are_not_checked(self):
        self.write("common/notes.txt", '#include "shell/y.h"\n')
        self.write("common/sys.h", "#include <gtk/gtk.h>\n")
        code, lines = self.run_check()
        self.assertEqual(code, 0, lines)


if __name__ == "__main__":
    unittest.main()
