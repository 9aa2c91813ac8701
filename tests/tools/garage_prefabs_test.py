#!/usr/bin/env python3
"""tools/garage_prefabs/garage_prefabs.py: the garage the build writes shows each car of
assets/data/cars.json at its price, with its blurb, locked unless it is the first."""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "garage_prefabs" / "garage_prefabs.py"


def items(node, found):
    for c in node.get("components", []):
        if c["type"] == "CarouselItem":
            found[node["name"]] = c
    for child in node.get("children", []):
        items(child, found)
    return found


class GaragePrefabs(unittest.TestCase):
    def test_the_turntable_follows_the_car_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            assets = Path(tmp) / "assets"
            shutil.copytree(ROOT / "assets" / "data", assets / "data")
            shutil.copytree(ROOT / "assets" / "prefabs", assets / "prefabs")
            table = json.loads((assets / "data" / "cars.json").read_text(encoding="utf-8"))
            table["cars"][2]["showroom"] = {"price": 2750, "blurb": "Repainted and repriced."}
            (assets / "data" / "cars.json").write_text(json.dumps(table), encoding="utf-8")
            out = Path(tmp) / "out"
            subprocess.run([sys.executable, str(TOOL), str(assets), str(out)], check=True)
            stage = json.loads((out / "ShowroomStage.json").read_text(encoding="utf-8"))
            shown = items(stage, {})
            self.assertEqual(list(shown), [c["name"] for c in table["cars"]])
            for k, car in enumerate(table["cars"]):
                with self.subTest(car["name"]):
                    item = shown[car["name"]]
                    self.assertEqual(item["value"], car["showroom"]["price"])
                    self.assertEqual(item["description"], car["showroom"]["blurb"])
                    self.assertEqual(item["locked"], k != 0)
            self.assertEqual(shown["Rally"]["value"], 2750)
            garage = json.loads((out / "GarageScreen.json").read_text(encoding="utf-8"))
            self.assertEqual(garage["name"], "Garage")


if __name__ == "__main__":
    unittest.main()
