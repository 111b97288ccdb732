#!/usr/bin/python3
"""Reads every annotated reading (the box files and the sheet files of an
annotations folder) as an inspection characteristic with `kestrona-cli limits` and
counts the outcomes: limits found, a value without limits (and why), text only.

    tools/characteristic_coverage.py CLI ANNOTATIONS_DIR [--general ISO2768-m] [--list]
"""
import argparse
import collections
import glob
import json
import os
import subprocess


def readings(folder):
    for name in ("dev.json", "dev-b.json"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            for case in json.load(open(path, encoding="utf-8")):
                yield name, case["human"]
    for path in sorted(glob.glob(os.path.join(folder, "sheets", "*.json"))):
        for dim in json.load(open(path, encoding="utf-8"))["dimensions"]:
            yield "sheets", dim["human"]


def why_no_limits(c):
    if c["reference"]:
        return "reference value"
    if c["basic"]:
        return "basic value"
    if c["kind"] == "thread":
        return "thread class (not tabled)"
    if c["unit"] == "in":
        return "inch value without tolerance"
    if c["kind"] == "angle":
        return "untoleranced angle (leg unknown)"
    return "untoleranced (no general tolerance)"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("annotations")
    ap.add_argument("--general")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    counts = collections.Counter()
    reasons = collections.Counter()
    kinds = collections.Counter()
    text_only = []
    for source, human in readings(args.annotations):
        cmd = [args.cli, "limits", human] + (["--general", args.general] if args.general else [])
        c = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)
        kinds[c["kind"]] += 1
        if c["kind"] == "text-only":
            counts["text only"] += 1
            text_only.append(human)
        elif c["upper"] is not None or c["lower"] is not None:
            counts["limits"] += 1
        else:
            counts["value, no limits"] += 1
            reasons[why_no_limits(c)] += 1
    print(json.dumps({"total": sum(counts.values()), "outcomes": counts, "no_limits_because": reasons,
                      "kinds": kinds, "text_only": text_only if args.list else len(text_only)},
                     ensure_ascii=False, indent=2))


if __name__ == "__main__":
    main()
