#!/usr/bin/env python3
"""tools/include_cycles.py on small trees made in a temporary folder."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "include_cycles.py"


def run_on(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for d in ("engine", "game"):
            (root / d).mkdir()
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(TOOL), "--root", str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


class IncludeCycles(unittest.TestCase):
    def test_trees(self):
        cases = [
            # (what, files, exit code, text the report must hold)
            ("a chain is no cycle",
             {"engine/m/a.h": '#include <engine/m/b.h>\n#include <vector>\n',
              "engine/m/b.h": '#include "c.h"\n', "engine/m/c.h": ""}, 0, "none"),
            # Neither header includes itself: the loop closes through a.cpp.
            ("a header and its source are one unit",
             {"game/core/A.h": "", "game/core/A.cpp": '#include "core/A.h"\n#include "play/B.h"\n',
              "game/play/B.h": '#include "core/A.h"\n'}, 1,
             "game/core/A -> game/play/B -> game/core/A"),
            ("commented includes and library headers are not read",
             {"engine/m/a.h": '// #include <engine/m/b.h>\n/* #include "b.h" */\n#include <nlohmann/json.hpp>\n',
              "engine/m/b.h": '#include <engine/m/a.h>\n'}, 0, "none"),
            ("engine and game reach each other",
             {"engine/m/a.cpp": '#include <game/x.h>\n', "game/x.h": '#include <engine/m/a.h>\n',
              "engine/m/a.h": ""}, 1, "engine/m/a -> game/x -> engine/m/a"),
        ]
        for what, files, code, text in cases:
            with self.subTest(what):
                rc, out = run_on(files)
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_every_cycle_of_a_group_is_listed_with_the_lines_behind_it(self):
        rc, out = run_on({
            "engine/s/a.h": '#include <engine/s/b.h>\n#include <engine/s/c.h>\n',
            "engine/s/b.h": '#include <engine/s/a.h>\n',
            "engine/s/c.h": '#include <engine/s/b.h>\n',
        })
        self.assertEqual(rc, 1)
        self.assertIn("include cycle among 3 units", out)
        self.assertIn("engine/s/a -> engine/s/b -> engine/s/a", out)
        self.assertIn("engine/s/a -> engine/s/c -> engine/s/b -> engine/s/a", out)
        self.assertIn("engine/s/c.h includes engine/s/b.h", out)


if __name__ == "__main__":
    unittest.main()
