#!/usr/bin/env python3
"""tools/garage_prefabs.py writes exactly the garage prefabs the game ships (the committed
assets/prefabs/GarageScreen.json and ShowroomStage.json), value for value."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


class GaragePrefabs(unittest.TestCase):
    def test_the_generator_writes_the_shipped_prefabs(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, str(ROOT / "tools" / "garage_prefabs.py"), str(ROOT / "assets"), out],
                           check=True)
            for name in ("GarageScreen.json", "ShowroomStage.json"):
                with self.subTest(name):
                    made = json.loads((Path(out) / name).read_text(encoding="utf-8"))
                    shipped = json.loads((ROOT / "assets" / "prefabs" / name).read_text(encoding="utf-8"))
                    # sort_keys and dumps: 1 and 1.0 differ, as they do to the scene loader.
                    self.assertEqual(json.dumps(made, sort_keys=True), json.dumps(shipped, sort_keys=True))


if __name__ == "__main__":
    unittest.main()
