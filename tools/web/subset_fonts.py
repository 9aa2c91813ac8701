#!/usr/bin/python3
"""Cuts font collections down to the characters the game's texts use, for the web build.

    subset_fonts.py --out DIR --texts ASSETS_DIR FONT.ttc...

Every string of every JSON file under ASSETS_DIR is read (the strings tables, scenes,
levels); each face of each collection keeps the glyphs of those characters, plus printable
ASCII, and the collection keeps its faces in order, so a face is opened by the same index
as in the full file. The CJK collections shrink from about 20 MB each to a few hundred KB.
Needs Debian's python3-fonttools (run with the system's python3).
"""
import argparse
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection


def strings(node, out):
    if isinstance(node, str):
        out.update(node)
    elif isinstance(node, dict):
        for k, v in node.items():
            out.update(k)
            strings(v, out)
    elif isinstance(node, list):
        for v in node:
            strings(v, out)


def game_characters(assets):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for root, _, files in os.walk(assets):
        for name in sorted(files):
            if not name.endswith(".json"):
                continue
            path = os.path.join(root, name)
            try:
                with open(path, encoding="utf-8") as f:
                    strings(json.load(f), chars)
            except (OSError, ValueError) as e:
                sys.exit(f"subset_fonts: {path}: {e}")
    return chars


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--texts", required=True)
    ap.add_argument("fonts", nargs="+")
    args = ap.parse_args()
    chars = game_characters(args.texts)
    unicodes = sorted(ord(c) for c in chars)
    os.makedirs(args.out, exist_ok=True)
    for path in args.fonts:
        collection = TTCollection(path)
        options = subset.Options()
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = True
        for font in collection.fonts:
            s = subset.Subsetter(options)
            s.populate(unicodes=unicodes)
            s.subset(font)
        target = os.path.join(args.out, os.path.basename(path))
        collection.save(target)
        print(f"subset_fonts: {os.path.basename(path)}: {len(collection.fonts)} faces, "
              f"{os.path.getsize(path) // 1024} KB -> {os.path.getsize(target) // 1024} KB")


if __name__ == "__main__":
    main()
