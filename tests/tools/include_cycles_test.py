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
            # No two files call each other, but the folders do.
            ("a folder cycle without a file cycle",
             {"game/p/A.h": '#include "q/B.h"\n', "game/q/B.h": "",
              "game/q/C.h": '#include "p/D.h"\n', "game/p/D.h": ""}, 1,
             "folder cycle among 2 folders: game/p, game/q"),
        ]
        for what, files, code, text in cases:
            with self.subTest(what):
                rc, out = run_on(files)
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_declared_modules(self):
        engine = ("engine_module(a)\n"
                  "engine_module(b DEPS engine_a fmt::fmt)  # a comment: DEPS engine_c\n"
                  "engine_module(c DEPS engine_b)\n"
                  "engine_module(r DEPS engine_a GLUE_DEPS engine_u)\n"
                  "engine_module(u DEPS engine_r)\n")
        game = "game_module(core DEPS engine_c)\ngame_module(play\n  DEPS game_core)\n"
        cases = [
            # (what, files, exit code, text the report must hold)
            ("a dependency's dependency may be included",
             {"engine/c/c.h": "#include <engine/a/a.h>\n", "engine/a/a.h": ""}, 0,
             "undeclared includes: none"),
            ("an include against the declared order",
             {"engine/a/a.cpp": "#include <engine/b/b.h>\n", "engine/b/b.h": ""}, 1,
             "undeclared include: engine/a/a.cpp includes engine/b/b.h (engine_a does not depend on engine_b)"),
            ("a comment declares nothing",
             {"engine/b/b.h": "#include <engine/c/c.h>\n", "engine/c/c.h": ""}, 1,
             "(engine_b does not depend on engine_c)"),
            ("a declaration over two lines",
             {"game/play/P.cpp": '#include "core/C.h"\n', "game/core/C.h": "#include <engine/a/a.h>\n",
              "engine/a/a.h": ""}, 0, "undeclared includes: none"),
            ("the glue sits above the module's pure layer",
             {"engine/r/components.h": "#include <engine/u/u.h>\n#include <engine/r/r.h>\n",
              "engine/r/r_components.cpp": '#include "components.h"\n', "engine/u/u.h": "#include <engine/r/r.h>\n",
              "engine/r/r.h": "", "engine/r/r.cpp": '#include "components.h"\n'}, 1,
             "engine/r/r.cpp includes components.h (engine_r does not depend on engine_r_components)"),
            ("a module may not include the program's own files",
             {"game/core/C.cpp": '#include "game_setup.h"\n', "game/game_setup.h": '#include "play/P.h"\n',
              "game/play/P.h": ""}, 1, "(game_core may not include the program's own files)"),
        ]
        for what, files, code, text in cases:
            with self.subTest(what):
                rc, out = run_on({"engine/CMakeLists.txt": engine, "game/CMakeLists.txt": game, **files})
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
