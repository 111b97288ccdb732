#!/usr/bin/python3
"""Twins of the drawings named by annotation files, for reading drawings without a text layer.

    tools/make_twins.py OUT_DIR ANNOTATIONS.json|SHEETS_DIR... [--corpus DIR] [--dpi 300]

For every drawing that the annotation files name (a JSON array of cases with `file`, or a sheet
object with `file`, or a folder of such files) it writes
    OUT_DIR/outlined/<file>  the drawing through Ghostscript with every glyph turned into
                             outlines (no text layer), the geometry unchanged;
    OUT_DIR/raster/<file>    each page rendered at --dpi and wrapped as an image-only PDF page of
                             the size the page is displayed at (rotation applied), so the boxes
                             of the annotations hold on both twins unchanged.
Measure with `kestrona-cli eval ANNOTATIONS.json --corpus OUT_DIR/outlined` (or raster).
The corpus is the folder `corpus` beside the first annotation file's folder unless --corpus
names another. Nothing is written outside OUT_DIR. Needs Ghostscript (`gs`) and python3-fitz.
"""
import argparse
import json
import os
import subprocess
import sys

import fitz


def drawing_files(paths):
    names = []
    for path in paths:
        files = [path]
        if os.path.isdir(path):
            files = sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".json"))
        for file in files:
            with open(file, encoding="utf-8") as f:
                data = json.load(f)
            cases = data if isinstance(data, list) else [data]
            for case in cases:
                if isinstance(case, dict) and isinstance(case.get("file"), str):
                    if case["file"] not in names:
                        names.append(case["file"])
    return names


def outlined_twin(source, target):
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNoOutputFonts",
                    "-dAutoRotatePages=/None", "-sDEVICE=pdfwrite", "-o", target, source],
                   check=True, stdout=subprocess.DEVNULL)


def raster_twin(source, target, dpi):
    src = fitz.open(source)
    out = fitz.open()
    for page in src:
        pix = page.get_pixmap(dpi=dpi, colorspace=fitz.csGRAY, annots=True)
        rect = page.rect  # as displayed: rotation applied
        twin = out.new_page(width=rect.width, height=rect.height)
        twin.insert_image(twin.rect, pixmap=pix)
    out.save(target, deflate=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("annotations", nargs="+")
    parser.add_argument("--corpus")
    parser.add_argument("--dpi", type=int, default=300)
    args = parser.parse_args()
    first = os.path.abspath(args.annotations[0])
    anchor = first if os.path.isdir(first) else os.path.dirname(first)
    corpus = args.corpus or os.path.join(anchor, "..", "corpus")
    if not os.path.isdir(os.path.join(corpus)) and os.path.isdir(os.path.join(anchor, "..", "..", "corpus")):
        corpus = os.path.join(anchor, "..", "..", "corpus")
    for kind in ("outlined", "raster"):
        os.makedirs(os.path.join(args.out_dir, kind), exist_ok=True)
    failures = 0
    for name in drawing_files(args.annotations):
        source = os.path.join(corpus, name)
        for kind, make in (("outlined", outlined_twin),
                           ("raster", lambda s, t: raster_twin(s, t, args.dpi))):
            target = os.path.join(args.out_dir, kind, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
                continue
            try:
                make(source, target)
            except Exception as e:  # one bad drawing does not stop the others
                failures += 1
                print(f"{kind} twin of {name} failed: {e}", file=sys.stderr)
        print(name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
