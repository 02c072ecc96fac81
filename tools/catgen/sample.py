#!/usr/bin/env python3
"""Draw generated cells with a fixed seed, one from every family and the rest at random,
and print them whole, for reading as a user would.

    tools/catgen/sample.py CATALOGUE_DIR [COUNT] [SEED]
"""
import json
import random
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main(folder, count=20, seed=36):
    hand = set(re.findall(r'\{L::(?:base|presets), "([^"]+)"', (HERE / "handwritten.cpp").read_text()))
    cells = []
    for doc in ("base", "imported"):
        cells += [c for c in json.loads((Path(folder) / f"{doc}.json").read_text())["skills"]
                  if c["id"] not in hand]
    rng = random.Random(seed)
    families = sorted({c["category"] for c in cells})
    picked = [rng.choice([c for c in cells if c["category"] == f]) for f in families]
    rest = [c for c in cells if c not in picked]
    picked += rng.sample(rest, max(0, count - len(picked)))
    for c in picked:
        print(json.dumps(c, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    args = sys.argv[1:]
    if not args:
        sys.exit("usage: sample.py CATALOGUE_DIR [COUNT] [SEED]")
    main(args[0], *(int(a) for a in args[1:]))
