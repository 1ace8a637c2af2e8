#!/usr/bin/env python3
"""Runs the tools of two builds over every test input and example and reports
every difference in stdout, stderr or exit status.

    scripts/compare-outputs.py --old OLD_BUILD --new NEW_BUILD [--jobs N]

The runs are:
- for each `.mlir` file (and each `// -----` chunk of it) under test/ and
  examples/: om-opt, om-opt --canonicalize, om-link, and om-eval of every
  class it defines, as JSON (indented and compact), DOT and HTML, with and
  without --allow-unknown;
- every om-eval, om-opt and om-link command of the lit tests whose inputs are
  source files (no %t), as written there, except timing reports.

Paths of the two builds are replaced by `<build>` before comparing. HTML runs
are reported apart (`--skip-html` leaves them out).
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = ("om-eval", "om-opt", "om-link")
CLASS_RE = re.compile(r"^\s*om\.class\s+@([\w$.-]+)", re.M)


def chunks(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    parts = re.split(r"^// -----\s*$", text, flags=re.M)
    return text, parts


def corpus_runs(tmp):
    """Yields (name, argv-with-{bin}, stdin bytes or None)."""
    files = []
    for top in ("test", "examples"):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            files += [os.path.join(dirpath, n) for n in sorted(names)
                      if n.endswith(".mlir")]
    for path in sorted(files):
        rel = os.path.relpath(path, ROOT)
        text, parts = chunks(path)
        for i, part in enumerate(parts):
            name = rel if len(parts) == 1 else f"{rel}#{i}"
            data = part.encode("utf-8", "surrogateescape")
            yield name + " opt", ["{bin}/om-opt", "-"], data
            yield name + " canon", ["{bin}/om-opt", "--canonicalize", "-"], data
            yield name + " link", ["{bin}/om-link", "-"], data
            for cls in dict.fromkeys(CLASS_RE.findall(part)):
                base = ["{bin}/om-eval", "-", f"--class={cls}"]
                for extra in ([], ["--indent=0"], ["--format=dot"],
                              ["--format=html"], ["--allow-unknown"],
                              ["--allow-unknown", "--format=dot"]):
                    yield f"{name} eval {cls} {' '.join(extra)}", \
                        base + extra, data


def lit_runs():
    """om-* commands of RUN lines that read only source files."""
    for top in ("test",):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for n in sorted(names):
                if not (n.endswith(".mlir") or n.endswith(".test")):
                    continue
                path = os.path.join(dirpath, n)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
                run, joined = [], ""
                for line in lines:
                    m = re.search(r"RUN:(.*)$", line)
                    if not m:
                        continue
                    part = m.group(1).rstrip()
                    if part.endswith("\\"):
                        joined += part[:-1] + " "
                        continue
                    run.append(joined + part)
                    joined = ""
                for k, cmd in enumerate(run):
                    for seg in re.split(r"\||&&|;|\(|\)", cmd):
                        seg = re.sub(r"\s[12]?>.*$", "", seg).strip()
                        seg = re.sub(r"^(not|env \S+=\S+|%bounded)\s+", "",
                                     seg)
                        words = seg.split()
                        if not words or words[0] not in TOOLS:
                            continue
                        if ("%t" in seg or "$" in seg or "<" in seg
                                or "--mlir-timing" in seg):
                            continue
                        seg = (seg.replace("%s", path)
                               .replace("%S", dirpath)
                               .replace("%om_src_root", ROOT))
                        if "%" in seg:
                            continue
                        try:
                            argv = shlex.split(seg)
                        except ValueError:
                            continue
                        argv[0] = "{bin}/" + argv[0]
                        rel = os.path.relpath(path, ROOT)
                        yield f"{rel} RUN{k}: {seg}", argv, None


def run_one(build, argv, data, tmp):
    bindir = os.path.join(os.path.abspath(build), "bin")
    argv = [a.replace("{bin}", bindir) for a in argv]
    try:
        p = subprocess.run(argv, input=data if data is not None else b"",
                           capture_output=True, timeout=120, cwd=tmp)
        out, err, rc = p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        out, err, rc = b"", b"<timeout>", -999
    norm = os.path.abspath(build).encode()
    out = out.replace(norm, b"<build>")
    err = err.replace(norm, b"<build>")
    return out, err, rc


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--skip-html", action="store_true")
    ap.add_argument("--show", type=int, default=20,
                    help="differences to print in full")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        runs = list(corpus_runs(tmp)) + list(lit_runs())
        if args.skip_html:
            runs = [r for r in runs if "--format=html" not in r[1]]

        def compare(run):
            name, argv, data = run
            old = run_one(args.old, argv, data, tmp)
            new = run_one(args.new, argv, data, tmp)
            return name, old, new

        diffs = []
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for name, old, new in pool.map(compare, runs):
                if old != new:
                    diffs.append((name, old, new))

    html = [d for d in diffs if "format=html" in d[0]]
    other = [d for d in diffs if "format=html" not in d[0]]
    for name, old, new in other[: args.show]:
        print(f"DIFF {name}")
        for label, o, n in (("stdout", old[0], new[0]),
                            ("stderr", old[1], new[1])):
            if o != n:
                print(f"  {label} old: {o[:600]!r}")
                print(f"  {label} new: {n[:600]!r}")
        if old[2] != new[2]:
            print(f"  exit old {old[2]} new {new[2]}")
    for name, old, new in html:
        print(f"HTML {name}: {hashlib.sha1(old[0]).hexdigest()[:8]} -> "
              f"{hashlib.sha1(new[0]).hexdigest()[:8]}")
    print(f"{len(runs)} runs, {len(other)} differ, {len(html)} HTML differ")
    return 1 if other else 0


if __name__ == "__main__":
    sys.exit(main())
