#!/usr/bin/env python3
"""Figures on how much of the generated catalogue text is shared between subjects.

    tools/catgen/figures.py CATALOGUE_DIR

CATALOGUE_DIR holds base.json, presets.json and imported.json as catgen writes them
(build/catalogue). Hand-written cells are left out: the figures are about the tables.

A generated cell's name is its subject's title followed by its method's; the subject is the
longest leading run of the name's words that the description spells out. A sentence counts
as shared when, with the subject blanked, it also appears in cells of five or more other
subjects; so does a run of six words, counted over every run of every description.
"""
import collections
import json
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SENTENCE_END = re.compile(r'(?<=[.?!])\s+(?=[A-Z"\'])')


def hand_ids():
    text = (HERE / "handwritten.cpp").read_text()
    return set(re.findall(r'\{L::(?:base|presets), "([^"]+)"', text))


def split_name(cell):
    words = cell["name"].split(" ")
    text = " ".join([cell["description"], cell["tagline"], cell["example"]]).lower()
    for k in range(len(words) - 1, 0, -1):
        noun = " ".join(words[:k])
        if noun.lower() in text:
            return noun, " ".join(words[k:])
    return words[0], " ".join(words[1:])


def blank(text, noun):
    return re.sub(re.escape(noun), "_", text, flags=re.IGNORECASE)


def sentences(text):
    return [s for s in SENTENCE_END.split(text) if s]


def runs(text, size=6):
    words = re.findall(r"[\w'_-]+", text.lower())
    return [" ".join(words[i:i + size]) for i in range(len(words) - size + 1)]


def main(folder):
    hand = hand_ids()
    cells = []
    for doc in ("base", "presets", "imported"):
        for c in json.loads((Path(folder) / f"{doc}.json").read_text())["skills"]:
            if c["id"] not in hand:
                cells.append(c)
    subjects_of = collections.defaultdict(set)   # blanked sentence -> subjects using it
    run_subjects = {}                            # six-word run -> up to six subjects using it
    per_cell = []
    fields = collections.defaultdict(set)
    methods = collections.Counter()
    last_two = collections.Counter()
    for c in cells:
        noun, method = split_name(c)
        subject = (c["category"], noun.lower())
        methods[method] += 1
        last_two[" ".join(c["name"].split(" ")[-2:])] += 1
        desc = [blank(s, noun) for s in sentences(c["description"])]
        per_cell.append((subject, desc))
        for s in desc:
            subjects_of[s].add(subject)
        for run in set(runs(" ".join(desc))):
            seen = run_subjects.setdefault(run, set())
            if len(seen) < 6:
                seen.add(subject)
        fields["tagline"].add(blank(c["tagline"], noun))
        fields["description sentence"].update(desc)
        fields["example"].add(blank(c["example"], noun))
        for cap in c["capabilities"]:
            fields["capability"].add(blank(cap, noun))
        for i, s in enumerate(desc):
            fields[f"description sentence {i + 1}"].add(s)

    total = shared = 0
    own_counts = collections.Counter()
    for subject, desc in per_cell:
        own = 0
        for s in desc:
            total += 1
            if len(subjects_of[s] - {subject}) >= 5:
                shared += 1
            else:
                own += 1
        own_counts[own] += 1
    run_total = run_shared = 0
    for subject, desc in per_cell:
        for run in runs(" ".join(desc)):
            run_total += 1
            run_shared += len(run_subjects[run] - {subject}) >= 5
    print(f"generated cells: {len(cells)}")
    print(f"description sentences shared: {shared} of {total} ({100.0 * shared / total:.1f} %)")
    print(f"six-word runs of descriptions shared: {run_shared} of {run_total} "
          f"({100.0 * run_shared / run_total:.1f} %)")
    print("cells by count of own description sentences: " +
          ", ".join(f"{k}: {v}" for k, v in sorted(own_counts.items())))
    print("distinct sentences (subject blanked):")
    for name in sorted(fields, key=lambda n: (len(n), n)):
        print(f"  {name}: {len(fields[name])}")
    print(f"method names: {len(methods)}")
    top = methods.most_common()
    print(f"largest count of cells with one method name: {top[0][1]} ({top[0][0]})")
    print(f"cells of the 16 most used method names: {sum(n for _, n in top[:16])}")
    two = last_two.most_common(16)
    print(f"cells of the 16 most used last two words of a name: {sum(n for _, n in two)} "
          f"(largest {two[0][1]}, {two[0][0]})")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: figures.py CATALOGUE_DIR")
    main(sys.argv[1])
