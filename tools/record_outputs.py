#!/usr/bin/python3
"""Records what kestrona-cli prints for a fixed set of boxes, so that two builds
can be compared byte for byte (a refactor must not change a single output).

The set: every case of an annotation file (recognize in both reading modes,
recognize --bypass, zone, lines with the case's box), grid once per page that
a case or a random box touches, and N random boxes over the corpus pages
(seeded, so every run draws the same boxes). With --whole-pages, also one box
over each whole corpus page in both reading modes, with the line limit off
(max_recognition_line_count 0), which reads every text and segment of the page.
--jobs runs that many commands at once; the output order stays the same.

    tools/record_outputs.py --cli build/cli/kestrona-cli --out before.jsonl
    tools/record_outputs.py --cli build/cli/kestrona-cli --out after.jsonl
    cmp before.jsonl after.jsonl
    tools/record_outputs.py --compare before.jsonl after.jsonl

Each output line holds the command (without the program and folder paths),
its exit code, stdout and stderr. A fresh program folder is used per run so
that the user's settings and symbol library cannot colour the result.
"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = os.path.normpath(os.path.join(HERE, "..", "..", "shared"))


TIMEOUT = 600.0


def run(cli, program_dir, args):
    try:
        proc = subprocess.run([cli, "--program-dir", program_dir] + args,
                              capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "timeout", "", ""
    return proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def box_arg(box):
    return ",".join(repr(float(v)) for v in box)


def page_sizes(cli, program_dir, pdf):
    code, out, _ = run(cli, program_dir, ["info", pdf])
    if code != 0:
        return []
    return [(p["width"], p["height"]) for p in json.loads(out)["pages"]]


def random_boxes(rng, count, corpus, sizes_of):
    pdfs = sorted(f for f in os.listdir(corpus) if f.lower().endswith(".pdf"))
    pages = [(pdf, i + 1, size) for pdf in pdfs for i, size in enumerate(sizes_of(pdf))]
    boxes = []
    for _ in range(count):
        pdf, page, (w, h) = rng.choice(pages)
        bw = rng.uniform(8.0, 120.0)
        bh = rng.uniform(6.0, 60.0)
        x0 = rng.uniform(0.0, max(1.0, w - bw))
        y0 = rng.uniform(0.0, max(1.0, h - bh))
        boxes.append((pdf, page, [round(x0, 2), round(y0, 2), round(x0 + bw, 2), round(y0 + bh, 2)]))
    return boxes


def compare(before_path, after_path):
    """Prints how many recorded commands agree; a command that timed out on one side
    is counted apart. Exit code 1 when any output differs."""
    def load(path):
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f]
    before, after = load(before_path), load(after_path)
    if [b["args"] for b in before] != [a["args"] for a in after]:
        print("the two recordings hold different commands", file=sys.stderr)
        return 1
    same = differ = timed_out = 0
    for b, a in zip(before, after):
        if "timeout" in (b["exit"], a["exit"]):
            timed_out += 1
            print(f"timeout  {b['label']} {' '.join(b['args'][-1:])}", file=sys.stderr)
        elif b == a:
            same += 1
        else:
            differ += 1
            print(f"differ   {b['label']} {' '.join(b['args'][-1:])}", file=sys.stderr)
    print(json.dumps({"commands": len(before), "same": same, "differ": differ, "timed_out": timed_out}))
    return 1 if differ else 0


def main():
    global TIMEOUT
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--annotations", default=os.path.join(SHARED, "annotations", "dev.json"))
    ap.add_argument("--corpus", default=os.path.join(SHARED, "corpus"))
    ap.add_argument("--random", type=int, default=200)
    ap.add_argument("--seed", type=int, default=20261216)
    ap.add_argument("--whole-pages", action="store_true")
    ap.add_argument("--only-whole-pages", action="store_true",
                    help="record the whole-page boxes and nothing else")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=600.0,
                    help="seconds per command; a command that takes longer is recorded as \"timeout\"")
    opts = ap.parse_args()
    TIMEOUT = opts.timeout

    cli = os.path.abspath(opts.cli)
    corpus = os.path.abspath(opts.corpus)
    with open(opts.annotations, encoding="utf-8") as f:
        cases = json.load(f)

    counts = {"cases": 0, "random": 0, "grid_pages": 0, "commands": 0}
    with tempfile.TemporaryDirectory(prefix="kestrona-record-") as program_dir, \
            open(opts.out, "w", encoding="utf-8") as out:
        sizes = {}

        def sizes_of(pdf):
            if pdf not in sizes:
                sizes[pdf] = page_sizes(cli, program_dir, os.path.join(corpus, pdf))
            return sizes[pdf]

        pending = []

        def record(label, args, folder=None):
            pending.append((label, args, folder or program_dir))

        def write_all():
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
                results = list(pool.map(lambda p: run(cli, p[2], p[1]), pending))
            for (label, args, folder), (code, stdout, stderr) in zip(pending, results):
                shown = [a.replace(corpus, "<corpus>") for a in args]
                line = {"label": label, "args": shown, "exit": code,
                        "stdout": stdout.replace(corpus, "<corpus>"),
                        "stderr": stderr.replace(corpus, "<corpus>").replace(folder, "<program>")}
                out.write(json.dumps(line, ensure_ascii=False) + "\n")
                counts["commands"] += 1

        grid_pages = set()
        boxes = []
        if not opts.only_whole_pages:
            boxes = [(c["id"], c["file"], int(c["page"]), c["box"]) for c in cases]
            counts["cases"] = len(boxes)
            rng = random.Random(opts.seed)
            for i, (pdf, page, box) in enumerate(random_boxes(rng, opts.random, corpus, sizes_of)):
                boxes.append((f"random-{i:03d}", pdf, page, box))
                counts["random"] += 1

        for label, pdf, page, box in boxes:
            path = os.path.join(corpus, pdf)
            where = ["--page", str(page), "--box", box_arg(box)]
            for mode in ("strict", "enhanced"):
                record(label, ["recognize", path] + where + ["--mode", mode])
            record(label, ["recognize", path] + where + ["--mode", "strict", "--bypass"])
            record(label, ["zone", path] + where)
            record(label, ["lines", path] + where)
            grid_pages.add((pdf, page))

        for pdf, page in sorted(grid_pages):
            record(f"grid-{pdf}-{page}", ["grid", os.path.join(corpus, pdf), "--page", str(page)])
            counts["grid_pages"] += 1

        if opts.whole_pages or opts.only_whole_pages:
            unlimited = os.path.join(program_dir, "unlimited")
            os.makedirs(unlimited, exist_ok=True)
            with open(os.path.join(unlimited, "settings.json"), "w", encoding="utf-8") as f:
                f.write('{"max_recognition_line_count": 0}')
            counts["whole_pages"] = 0
            pdfs = sorted(f for f in os.listdir(corpus) if f.lower().endswith(".pdf"))
            for pdf in pdfs:
                for i, (w, h) in enumerate(sizes_of(pdf)):
                    where = ["--page", str(i + 1), "--box", box_arg([0.0, 0.0, w, h]), "--raw"]
                    for mode in ("strict", "enhanced"):
                        record(f"page-{pdf}-{i + 1}",
                               ["recognize", os.path.join(corpus, pdf)] + where + ["--mode", mode],
                               unlimited)
                    counts["whole_pages"] += 1
        write_all()

    print(json.dumps(counts), file=sys.stderr)


if __name__ == "__main__":
    main()
