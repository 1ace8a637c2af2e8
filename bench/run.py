#!/usr/bin/env python3
"""Runs the benchmark figures of om-opt against mlir-opt side by side, those
of om-eval against om-opt, and those of loading (parallel text, lazy
bytecode).

Every timed figure is measured with the tools' own phase timers
(--mlir-timing); each measurement is repeated and the median taken, the runs
of the two sides of a ratio interleaved so that a change of machine load hits
both alike. The runs are pinned to the least busy CPUs (two by default).
Instruction counts come from callgrind. The Google Benchmark micro-benchmarks
run at the end when their binary has been built.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import diff_figures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MLIR_OPT = "/usr/lib/llvm-22/bin/mlir-opt"

# The verifier runs after every pass that does not preserve all analyses;
# stripping locations is such a pass and costs little, so verification time
# is the pass time with the verifier less the pass time without it. The first
# pass of a run warms the caches and is not counted.
VERIFY_PASSES = 6
VERIFY_PIPELINE = "builtin.module(%s)" % ",".join(["strip-debuginfo"] * VERIFY_PASSES)

# What callgrind counts for the figures given as instructions: the parse with
# its verification, verification alone, the canonicalizer's rewriting alone.
PARSE = "mlir::parseSourceFile(*"
VERIFY = "mlir::verify(*"
CANONICALIZE = "mlir::applyPatternsGreedily(*"


class Run:
    def __init__(self, timers, maxrss_kib, wall, nested=None, user=0.0, sys=0.0):
        self.timers = timers  # name -> [seconds], in report order
        self.nested = nested or {}  # the same for the timers nested in them
        self.maxrss_kib = maxrss_kib
        self.wall = wall
        self.user = user  # CPU seconds of the process and its threads
        self.sys = sys

    def timer(self, name):
        return sum(self.timers.get(name, []))

    def part(self, name):
        """A timer at any depth (a phase inside another)."""
        return self.timer(name) + sum(self.nested.get(name, []))

    def verify_time(self):
        return statistics.median(self.timers["StripDebugInfo"][1:])


def least_busy_cpus(count):
    """The `count` allowed CPUs that were most idle over a short interval."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) <= count:
        return allowed

    def sample():
        idle = {}
        with open("/proc/stat") as f:
            for line in f:
                parts = line.split()
                if parts[0].startswith("cpu") and parts[0] != "cpu":
                    values = [int(x) for x in parts[1:]]
                    idle[int(parts[0][3:])] = (values[3] + values[4], sum(values))
        return idle

    before = sample()
    time.sleep(0.5)
    after = sample()
    share = {}
    for cpu in allowed:
        if cpu in before and cpu in after:
            total = after[cpu][1] - before[cpu][1]
            share[cpu] = (after[cpu][0] - before[cpu][0]) / total if total else 1.0
    return sorted(sorted(share, key=lambda c: -share[c])[:count])


class Bench:
    def __init__(self, args):
        self.args = args
        self.om_opt = args.om_opt or os.path.join(args.build, "bin", "om-opt")
        self.om_eval = os.path.join(args.build, "bin", "om-eval")
        self.work = os.path.join(args.build, "bench-inputs")
        os.makedirs(self.work, exist_ok=True)
        self.cpus = ([int(c) for c in args.cpus.split(",")] if args.cpus
                     else least_busy_cpus(2))
        self.counts = {}

    def log(self, text):
        if self.args.verbose:
            print(text, file=sys.stderr, flush=True)

    # --- Inputs ------------------------------------------------------------

    def generate(self, workload, n, dialect="om"):
        path = os.path.join(self.work, "%s-%d-%s.mlir" % (workload, n, dialect))
        count_file = path + ".count"
        generator = os.path.join(HERE, "gen.py")
        if not (os.path.exists(count_file) and os.path.exists(path) and
                os.path.getmtime(path) >= os.path.getmtime(generator)):
            self.log("generating %s" % path)
            subprocess.run([sys.executable, generator, workload,
                            str(n), "--dialect", dialect, "--seed", str(self.args.seed),
                            "-o", path, "--count", count_file], check=True)
        with open(count_file) as f:
            self.counts[path] = int(f.read())
        return path

    def bytecode(self, text_path):
        path = text_path[: -len(".mlir")] + ".mlirbc"
        if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(self.om_opt):
            self.run(self.om_opt, [text_path, "--emit-bytecode", "-o", path])
        return path

    # --- Measurement -------------------------------------------------------

    def run(self, tool, argv):
        """Runs `tool` once on the chosen CPUs; returns its timers and peak RSS."""
        cmd = [tool, "--mlir-timing", "--mlir-output-format=json"] + argv
        if "-o" not in argv:
            cmd += ["-o", os.devnull]
        self.log("  " + " ".join(cmd))
        with tempfile.TemporaryFile() as err:
            start = time.perf_counter()
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=err,
                                    preexec_fn=lambda: os.sched_setaffinity(0, self.cpus))
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            stderr = err.read().decode(errors="replace")
        if proc.returncode != 0:
            sys.exit("error: %s failed (exit %d):\n%s" %
                     (" ".join(cmd), proc.returncode, stderr[-4000:]))
        start = stderr.find("[\n{\"wall\"")
        timers = {}
        nested = {}

        def collect(entries, into):
            for entry in entries:
                if "name" not in entry:
                    continue
                into.setdefault(entry["name"], []).append(entry["wall"]["duration"])
                collect(entry.get("passes", []), nested)

        collect(json.loads(stderr[start:]), timers)
        return Run(timers, usage.ru_maxrss, wall, nested, usage.ru_utime, usage.ru_stime)

    def instructions(self, tool, argv, function=None, serial=True):
        """Instructions that one single-threaded run of `tool` executes under
        callgrind; with `function`, only those inside it (`serial` False for
        a tool without --mlir-disable-threading)."""
        out = os.path.join(self.work, "callgrind.out")
        toggle = ["--collect-atstart=no", "--toggle-collect=" + function] if function else []
        cmd = (["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + toggle +
               [tool] + (["--mlir-disable-threading"] if serial else []) +
               ["-o", os.devnull] + argv)
        self.log("  " + " ".join(cmd))
        proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE,
                              preexec_fn=lambda: os.sched_setaffinity(0, self.cpus[:1]))
        if os.path.exists(out):
            os.remove(out)
        stderr = proc.stderr.decode(errors="replace")
        collected = re.search(r"Collected : (\d+)", stderr)
        if proc.returncode != 0 or not collected:
            sys.exit("error: %s failed (exit %d):\n%s" %
                     (" ".join(cmd), proc.returncode, stderr[-4000:]))
        return int(collected.group(1))

    def measure(self, variants):
        """Runs each (tool, argv) of `variants` once per repetition, interleaved."""
        runs = [[] for _ in variants]
        for _ in range(self.args.reps):
            for i, (tool, argv) in enumerate(variants):
                runs[i].append(self.run(tool, argv))
        return runs

    # --- Figures -----------------------------------------------------------

    def figures(self):
        n = self.args.n
        model = self.generate("model", n)
        model2 = self.generate("model", 2 * n)
        upstream = self.generate("model", n, "upstream")
        if self.counts[model] != self.counts[upstream]:
            sys.exit("error: operation counts differ: om %d, upstream %d" %
                     (self.counts[model], self.counts[upstream]))
        model_bc = self.bytecode(model)
        ops = self.counts[model]
        results = []

        print("om-opt %s against %s: model of %d operations (%d at 2N), "
              "%d repetitions (medians), CPUs %s" %
              (self.om_opt, MLIR_OPT, ops, self.counts[model2], self.args.reps,
               ",".join(map(str, self.cpus))), flush=True)

        # 1a: instructions per op of parse + verify + print, less those of an
        # empty module (start-up and dialect registration); deterministic,
        # so one run each.
        if shutil.which("valgrind"):
            empty = os.path.join(self.work, "empty.mlir")
            with open(empty, "w") as f:
                f.write("module {}\n")
            om_i = (self.instructions(self.om_opt, [model]) -
                    self.instructions(self.om_opt, [empty])) / ops
            up_i = (self.instructions(MLIR_OPT, [upstream]) -
                    self.instructions(MLIR_OPT, [empty])) / ops
            results.append(self.line("1a. instructions per op (callgrind)",
                                     "om-opt %.0f, mlir-opt %.0f; one thread" % (om_i, up_i),
                                     om_i / up_i, "<=", 1.1))
        else:
            print("1a. instructions per op: valgrind not found, not measured", flush=True)

        # 1b and 4: parse + verify + print per byte of input, and the peak
        # memory of those runs.
        om, up = self.measure([(self.om_opt, [model]), (MLIR_OPT, [upstream])])
        om_all = [r.timer("Parser") + r.timer("Output") for r in om]
        up_all = [r.timer("Parser") + r.timer("Output") for r in up]
        om_bytes = os.path.getsize(model)
        up_bytes = os.path.getsize(upstream)
        om_b = med(om_all) / om_bytes
        up_b = med(up_all) / up_bytes
        om_t = med(om_all) / ops
        up_t = med(up_all) / ops
        results.append(self.line("1b. parse+verify+print per input byte",
                                 "om-opt %.1f ns (%.0f KiB), mlir-opt %.1f ns (%.0f KiB); "
                                 "per op %.2f us, %.2f us" %
                                 (om_b * 1e9, om_bytes / 1024, up_b * 1e9, up_bytes / 1024,
                                  om_t * 1e6, up_t * 1e6),
                                 om_b / up_b, "<=", 1.0,
                                 pairs=([t / om_bytes for t in om_all],
                                        [t / up_bytes for t in up_all])))
        text_all = [r.timer("Parser") for r in om]
        text_parse = med(text_all)

        # 2: bytecode read + verify against text parse + verify: callgrind's
        # instructions inside the parse (the goal; deterministic where the
        # wall clock of a loaded machine is not) beside the wall clock.
        (bc,) = self.measure([(self.om_opt, [model_bc, "--emit-bytecode"])])
        bc_all = [r.timer("Parser") for r in bc]
        bc_parse = med(bc_all)
        wall = "wall clock bytecode %.3f s, text %.3f s (%.2f)" % (
            bc_parse, text_parse, bc_parse / text_parse)
        if shutil.which("valgrind"):
            bc_i = self.instructions(self.om_opt, [model_bc, "--emit-bytecode"], PARSE)
            text_i = self.instructions(self.om_opt, [model, "--emit-bytecode"], PARSE)
            results.append(self.line("2. bytecode/text read+verify",
                                     "callgrind bytecode %.0f M, text %.0f M instructions; %s" %
                                     (bc_i / 1e6, text_i / 1e6, wall),
                                     bc_i / text_i, "<=", 0.5, pairs=(bc_all, text_all)))
        else:
            results.append(self.line("2. bytecode/text read+verify", wall,
                                     bc_parse / text_parse, "<=", 0.5,
                                     pairs=(bc_all, text_all)))

        # 3: linear growth.
        unverified = ["--mlir-very-unsafe-disable-verifier-on-parsing",
                      "--pass-pipeline=" + VERIFY_PIPELINE, "--emit-bytecode"]
        serial = ["--mlir-disable-threading"]
        v1, v1x, v2, v2x, par, parx = self.measure([
            (self.om_opt, [model] + serial + unverified),
            (self.om_opt, [model, "--verify-each=false"] + serial + unverified),
            (self.om_opt, [model2] + serial + unverified),
            (self.om_opt, [model2, "--verify-each=false"] + serial + unverified),
            (self.om_opt, [model2] + unverified),
            (self.om_opt, [model2, "--verify-each=false"] + unverified)])
        t1_all = verify_times(v1, v1x)
        t2_all = verify_times(v2, v2x)
        par_all = verify_times(par, parx)
        t1, t2, t_par = med(t1_all), med(t2_all), med(par_all)
        t_ser = t2
        wall = "wall clock N %.1f ms, 2N %.1f ms (%.2f)" % (t1 * 1e3, t2 * 1e3, t2 / t1)
        if shutil.which("valgrind"):
            i1 = self.instructions(self.om_opt, [model] + unverified, VERIFY)
            i2 = self.instructions(self.om_opt, [model2] + unverified, VERIFY)
            results.append(self.line("3a. scaling 2N/N verification",
                                     "callgrind N %.0f M, 2N %.0f M instructions; %s" %
                                     (i1 / 1e6, i2 / 1e6, wall),
                                     i2 / i1, "<=", 2.2, pairs=(t2_all, t1_all)))
        else:
            results.append(self.line("3a. scaling 2N/N verification", wall,
                                     t2 / t1, "<=", 2.2, pairs=(t2_all, t1_all)))
        for label, workload in (("3b. scaling 2N/N concat canonicalize", "concat"),
                                ("3c. scaling 2N/N integer fold chains", "fold")):
            f1 = self.generate(workload, n)
            f2 = self.generate(workload, 2 * n)
            c1, c2 = self.measure([
                (self.om_opt, [f1, "--canonicalize", "--emit-bytecode"]),
                (self.om_opt, [f2, "--canonicalize", "--emit-bytecode"])])
            c1_all = [r.timer("Canonicalizer") for r in c1]
            c2_all = [r.timer("Canonicalizer") for r in c2]
            t1, t2 = med(c1_all), med(c2_all)
            wall = "wall clock N %.1f ms, 2N %.1f ms (%.2f)" % (t1 * 1e3, t2 * 1e3, t2 / t1)
            if shutil.which("valgrind"):
                i1 = self.instructions(self.om_opt, [f1, "--canonicalize", "--emit-bytecode"],
                                       CANONICALIZE)
                i2 = self.instructions(self.om_opt, [f2, "--canonicalize", "--emit-bytecode"],
                                       CANONICALIZE)
                results.append(self.line(label, "callgrind N %.0f M, 2N %.0f M instructions; %s" %
                                         (i1 / 1e6, i2 / 1e6, wall),
                                         i2 / i1, "<=", 2.2, pairs=(c2_all, c1_all)))
            else:
                results.append(self.line(label, wall, t2 / t1, "<=", 2.2,
                                         pairs=(c2_all, c1_all)))

        # 4: peak memory of the runs of figure 1.
        om_mem = [r.maxrss_kib for r in om]
        up_mem = [r.maxrss_kib for r in up]
        om_m = med(om_mem) / 1024
        up_m = med(up_mem) / 1024
        results.append(self.line("4. peak memory (VmHWM)",
                                 "om-opt %.0f MiB, mlir-opt %.0f MiB" % (om_m, up_m),
                                 om_m / up_m, "<=", 1.2, pairs=(om_mem, up_mem)))

        # 5: verification of the 2N model (many classes) on all chosen CPUs
        # against one thread, measured with figure 3a; for information, as
        # MLIR's walk of the symbol uses is serial.
        self.line("5. verification threads/serial",
                  "%d threads %.1f ms, serial %.1f ms" %
                  (len(self.cpus), t_par * 1e3, t_ser * 1e3),
                  t_ser / t_par, unit="x", pairs=(t2_all, par_all))
        results += self.evaluator_figures(model, model2)
        results += self.html_figures(model)
        results += diff_figures.diff_figures(self, model, model2)
        return results

    # --- Evaluator figures -------------------------------------------------

    def evaluator_figures(self, model, model2):
        """om-eval on the model's class Top, which reaches every class: (a) its
        evaluate + write-JSON time against om-opt's parse + verify time of the
        same file, (b) the growth of evaluation from N to 2N, (c) its peak
        memory against om-opt's."""
        results = []
        top = ["--class=Top"]
        ev1, opt1, ev2 = self.measure([(self.om_eval, [model] + top),
                                       (self.om_opt, [model]),
                                       (self.om_eval, [model2] + top)])
        ev_all = [r.timer("Evaluate") + r.timer("Output") for r in ev1]
        opt_all = [r.timer("Parser") for r in opt1]
        t_ev, t_opt = med(ev_all), med(opt_all)
        results.append(self.line("7a. om-eval evaluate+JSON/parse+verify",
                                 "om-eval %.1f ms (evaluate %.1f, JSON %.1f), om-opt %.1f ms" %
                                 (t_ev * 1e3, med(r.timer("Evaluate") for r in ev1) * 1e3,
                                  med(r.timer("Output") for r in ev1) * 1e3, t_opt * 1e3),
                                 t_ev / t_opt, "<=", 0.5, pairs=(ev_all, opt_all)))
        e1_all = [r.timer("Evaluate") for r in ev1]
        e2_all = [r.timer("Evaluate") for r in ev2]
        e1, e2 = med(e1_all), med(e2_all)
        results.append(self.line("7b. scaling 2N/N evaluation",
                                 "N %.1f ms, 2N %.1f ms" % (e1 * 1e3, e2 * 1e3),
                                 e2 / e1, "<=", 2.2, pairs=(e2_all, e1_all)))
        ev_mem = [r.maxrss_kib for r in ev1]
        opt_mem = [r.maxrss_kib for r in opt1]
        m_ev, m_opt = med(ev_mem) / 1024, med(opt_mem) / 1024
        results.append(self.line("7c. peak memory om-eval/om-opt",
                                 "om-eval %.0f MiB, om-opt %.0f MiB" % (m_ev, m_opt),
                                 m_ev / m_opt, "<=", 1.5, pairs=(ev_mem, opt_mem)))
        results.append(self.json_size_figure(model))
        results += self.evaluation_cost_figures(model)
        results.append(self.python_memory_figure(model, ev_mem))
        return results

    def json_size_figure(self, model):
        """7d: the default JSON of the model against its one-line form."""
        sizes = []
        for flags in ([], ["--indent=0"]):
            out = os.path.join(self.work, "out.json")
            self.run(self.om_eval, [model, "--class=Top", "-o", out] + flags)
            sizes.append(os.path.getsize(out))
            os.remove(out)
        return self.line("7d. JSON size default/--indent=0",
                         "default %.1f MiB, one line %.1f MiB" %
                         (sizes[0] / 2**20, sizes[1] / 2**20),
                         sizes[0] / sizes[1], "<=", 3.0)

    def evaluation_cost_figures(self, model):
        """7e: instructions per evaluated op of the model; 7f: the growth of
        list- and string-append chains from N to 2N steps; both counted
        inside the evaluation only."""
        if not shutil.which("valgrind"):
            print("7e, 7f: valgrind not found, not measured", flush=True)
            return []
        inside = "tessark::om::evaluator::Evaluator::instantiate*"
        ops = self.counts[model]
        per_op = self.instructions(self.om_eval, [model, "--class=Top"], inside,
                                   serial=False) / ops
        results = [self.line("7e. instructions per evaluated op",
                             "%.0f (callgrind, %d ops)" % (per_op, ops),
                             per_op, "<=", 400)]
        results.append(self.json_cost_figure(model))
        shapes = os.path.join(HERE, "..", "test", "Evaluator", "Inputs", "shapes.py")
        steps = self.args.n
        for shape in ("list-append", "string-append"):
            counts = []
            for n in (steps, 2 * steps):
                path = os.path.join(self.work, "%s-%d.mlir" % (shape, n))
                if not os.path.exists(path):
                    with open(path, "w") as f:
                        subprocess.run([sys.executable, shapes, shape, str(n)],
                                       stdout=f, check=True)
                counts.append(self.instructions(self.om_eval, [path, "--class=Top"], inside,
                                                serial=False))
            results.append(self.line("7f. scaling 2N/N %s chain" % shape,
                                     "N=%d %.1f M, 2N %.1f M instructions" %
                                     (steps, counts[0] / 1e6, counts[1] / 1e6),
                                     counts[1] / counts[0], "<=", 2.2))
        return results

    def json_cost_figure(self, model):
        """7h: instructions inside the JSON writer per byte it writes for the
        model's class Top, default layout; the one-line form for information."""
        counts, sizes = [], []
        for flags in ([], ["--indent=0"]):
            argv = [model, "--class=Top"] + flags
            out = os.path.join(self.work, "out.json")
            self.run(self.om_eval, argv + ["-o", out])
            sizes.append(os.path.getsize(out))
            os.remove(out)
            counts.append(self.instructions(self.om_eval, argv,
                                            "tessark::om::evaluator::writeJSON*",
                                            serial=False))
        return self.line("7h. JSON instructions per output byte",
                         "%.1f M for %.1f MiB (callgrind); --indent=0 %.1f per byte" %
                         (counts[0] / 1e6, sizes[0] / 2**20, counts[1] / sizes[1]),
                         counts[0] / sizes[0], "<=", 15)

    def python_memory_figure(self, model, om_eval_mem):
        """7g: the peak memory of Python's load + instantiate + to_json
        against om-eval's on the model."""
        package = os.path.join(self.args.build, "python")
        script = ("import sys, tessark_om\n"
                  "text = tessark_om.load(sys.argv[1]).instantiate('Top').to_json()\n")
        env = dict(os.environ, PYTHONPATH=package)
        peaks = []
        for _ in range(self.args.reps):
            proc = subprocess.Popen([sys.executable, "-c", script, model], env=env,
                                    stdout=subprocess.DEVNULL,
                                    preexec_fn=lambda: os.sched_setaffinity(0, self.cpus))
            _, status, usage = os.wait4(proc.pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit("error: the Python run on %s failed" % model)
            peaks.append(usage.ru_maxrss)
        m_py, m_ev = med(peaks) / 1024, med(om_eval_mem) / 1024
        return self.line("7g. peak memory Python/om-eval",
                         "Python %.0f MiB, om-eval %.0f MiB" % (m_py, m_ev),
                         m_py / m_ev, "<=", 1.5, pairs=(peaks, om_eval_mem))

    # --- HTML page figures -------------------------------------------------

    def html_figures(self, model):
        """om-eval --format=html of the model's class Top in headless
        Chromium: (a) the time from navigation to the first paint of the
        tree, (b) one search over all values, (c) the page's size against the
        compact JSON; then on the page of a tree of 111,111 objects
        (bench/gen_tree.py) the time of (d) one press of "Expand all", (e)
        turning the filter on for a search and (f) one search."""
        try:
            sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
            import chromium
        except ImportError:
            print("9. HTML page: selenium not found (scripts/install-deps.sh browser), "
                  "not measured", flush=True)
            return []
        page = os.path.join(self.work, "model.html")
        compact = os.path.join(self.work, "model.json")
        for argv in (["--format=html", "-o", page], ["--indent=0", "-o", compact]):
            self.run(self.om_eval, [model, "--class=Top"] + argv)
        paint, search, index, hits = [], [], [], 0
        url = "file://" + os.path.abspath(page)
        with chromium.chromium() as driver:
            for _ in range(3):
                driver.get("about:blank")
                driver.get(url)
                chromium.wait_ready(driver)
                paint.append(driver.execute_script("return window.omView.paintedMs"))
                index.append(driver.execute_script("return window.omView.indexMs"))
                hits = driver.execute_script("return window.omView.search('valid')")
                search.append(driver.execute_script("return window.omView.lastSearchMs"))
        results = [
            self.line("9a. HTML first paint, N model (ms)",
                      "median of 3; the index is built after it in %.0f ms" % med(index),
                      med(paint), "<=", 1500),
            self.line("9b. HTML search over all values (ms)",
                      "median of 3; %d hits" % hits, med(search), "<=", 500)]
        html_bytes, json_bytes = os.path.getsize(page), os.path.getsize(compact)
        results.append(self.line("9c. HTML page/compact JSON size",
                                 "page %.0f KiB, JSON %.0f KiB" %
                                 (html_bytes / 1024, json_bytes / 1024),
                                 html_bytes / json_bytes, "<=", 1.3))
        return results + self.html_tree_figures(chromium)

    def html_tree_figures(self, chromium):
        from selenium.webdriver.support.ui import WebDriverWait
        tree_model = os.path.join(self.work, "tree.mlir")
        tree_page = os.path.join(self.work, "tree.html")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_tree.py"), "-o", tree_model],
                       check=True)
        self.run(self.om_eval, [tree_model, "--class=Top", "--format=html", "-o", tree_page])
        expand, filtering, search, rows, kept, hits = [], [], [], 0, 0, 0
        settled = "return !omView.expanding"
        with chromium.chromium() as driver:
            for _ in range(3):
                driver.get("about:blank")
                driver.get("file://" + os.path.abspath(tree_page))
                chromium.wait_ready(driver)
                driver.execute_script("document.getElementById('expand-all').click()")
                WebDriverWait(driver, 60).until(lambda d: d.execute_script(settled))
                expand.append(driver.execute_script("return omView.lastExpandMs"))
                rows = driver.execute_script("return omView.rows()")
                driver.execute_script("omView.collapseAll()")
                hits = driver.execute_script(
                    "document.getElementById('search').value = 'n.3.4.5';"
                    "return omView.search('n.3.4.5')")
                search.append(driver.execute_script("return omView.lastSearchMs"))
                driver.execute_script("omView.setFilter(true)")
                WebDriverWait(driver, 60).until(lambda d: d.execute_script(settled))
                filtering.append(driver.execute_script("return omView.lastFilterMs"))
                kept = driver.execute_script("return omView.rows()")
                driver.execute_script("omView.setFilter(false)")
        return [
            self.line("9d. HTML expand all, 111,111 objects (ms)",
                      "median of 3; %d rows in slices of 200" % rows, med(expand), "<=", 1000),
            self.line("9e. HTML filter on, 111,111 objects (ms)",
                      "median of 3; %d hits, %d rows kept" % (hits, kept), med(filtering),
                      "<=", 1000),
            self.line("9f. HTML search, 111,111 objects (ms)",
                      "median of 3; %d hits" % hits, med(search), "<=", 1000)]

    def line(self, label, detail, ratio, relation=None, goal=None, unit="", pairs=None):
        """Prints one figure; one without a goal is for information. `pairs`
        holds the numerators and denominators of the repetitions (run side by
        side), whose ratios show the noise."""
        if pairs:
            each = [a / b for a, b in zip(*pairs) if b]
            if each:
                detail += "; repetitions %.2f-%.2f" % (min(each), max(each))
        if goal is None:
            print("%-38s ratio %5.2f%-1s  %-18s  (%s)" % (label, ratio, unit, "no goal", detail),
                  flush=True)
            return None
        ok = ratio <= goal if relation == "<=" else ratio >= goal
        print("%-38s ratio %5.2f%-1s  goal %s %s%-1s  %-4s  (%s)" %
              (label, ratio, unit, relation, ("%.2f" if goal < 1 else "%.1f") % goal, unit,
               "ok" if ok else "MISS", detail),
              flush=True)
        return ok

    def micro(self):
        binary = os.path.join(self.args.build, "bin", "om-micro-bench")
        if not os.path.exists(binary):
            print("micro-benchmarks: %s not built (configure with -DTESSARK_BENCH=ON)" % binary)
            return
        print("micro-benchmarks (Google Benchmark, medians of %d, CPU %d):" %
              (self.args.reps, self.cpus[0]), flush=True)
        out = subprocess.run(
            [binary, "--benchmark_format=json",
             "--benchmark_repetitions=%d" % self.args.reps,
             "--benchmark_report_aggregates_only=true",
             "--benchmark_min_time=0.1"] + self.args.micro_args,
            check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: os.sched_setaffinity(0, self.cpus[:1])).stdout
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            rate = b.get("bytes_per_second")
            print("  %-42s %10.1f %-2s%s" %
                  (b["run_name"], b["real_time"], b["time_unit"],
                   "  %7.1f MB/s" % (rate / 1e6) if rate else ""), flush=True)


def link_figure(bench):
    """t(2M)/t(M) of om-link's Link phase on M operations in 100 files."""
    om_link = os.path.join(bench.args.build, "bin", "om-link")
    generator = os.path.join(HERE, "gen_link.py")
    runs = []
    for m in (bench.args.n, 2 * bench.args.n):
        directory = os.path.join(bench.work, "link-%d" % m)
        count = os.path.join(directory, "count")
        if not (os.path.exists(count) and
                os.path.getmtime(count) >= os.path.getmtime(generator)):
            bench.log("generating %s" % directory)
            subprocess.run([sys.executable, generator, str(m), directory,
                            "--files", "100", "--seed", str(bench.args.seed)],
                           check=True)
        files = sorted(os.path.join(directory, f) for f in os.listdir(directory)
                       if f.endswith(".mlir"))
        with open(count) as f:
            runs.append((int(f.read()), files))
    (ops1, files1), (ops2, files2) = runs
    r1, r2 = bench.measure([(om_link, files1), (om_link, files2)])
    t1_all = [r.timer("Link") for r in r1]
    t2_all = [r.timer("Link") for r in r2]
    t1, t2 = med(t1_all), med(t2_all)
    return bench.line("6. scaling 2M/M linking, 100 files",
                      "M=%d ops %.1f ms, 2M=%d ops %.1f ms" %
                      (ops1, t1 * 1e3, ops2, t2 * 1e3),
                      t2 / t1, "<=", 2.2, pairs=(t2_all, t1_all))


def class_closures(path):
    """The classes that each class of a text model reaches through its
    objects, by name."""
    uses = {}
    current = None
    cls = re.compile(r"^\s*om\.class @(\w+)\(")
    obj = re.compile(r"om\.object @(\w+)\(")
    with open(path) as f:
        for line in f:
            m = cls.match(line)
            if m:
                current = m.group(1)
                uses[current] = set()
            elif current:
                uses[current].update(obj.findall(line))
    closures = {}

    def closure(name):
        if name not in closures:
            seen, stack = {name}, [name]
            while stack:
                for used in uses.get(stack.pop(), ()):
                    if used not in seen:
                        seen.add(used)
                        stack.append(used)
            closures[name] = seen
        return closures[name]

    return {name: len(closure(name)) for name in uses}


def loading_figures(bench):
    """8a: om-eval --class=Top on the 1M-op text model, parallel against
    --mlir-disable-threading; 8b: om-eval of a class whose evaluation
    reaches about 100 classes, from bytecode, lazy against eager. Wall
    clock, medians of 3, pinned to 8 CPUs when there are as many."""
    results = []
    saved = bench.cpus
    bench.cpus = least_busy_cpus(8)
    try:
        model = bench.generate("model", bench.args.loading_n)
        print("loading figures: model of %d operations (%.0f MB), CPUs %s" %
              (bench.counts[model], os.path.getsize(model) / 1e6,
               ",".join(map(str, bench.cpus))), flush=True)
        top = [model, "--class=Top"]
        par, ser = measure_n(bench, 3, [(bench.om_eval, top),
                                        (bench.om_eval, top + ["--mlir-disable-threading"])])
        par_wall, ser_wall = [r.wall for r in par], [r.wall for r in ser]
        par_parse = [r.timer("Parser") for r in par]
        ser_parse = [r.timer("Parser") for r in ser]
        results.append(bench.line(
            "8a. om-eval Top serial/parallel text", "parallel %.2f s (parse %.2f), "
            "serial %.2f s (parse %.2f); %d threads" %
            (med(par_wall), med(par_parse), med(ser_wall), med(ser_parse),
             len(bench.cpus)),
            med(ser_wall) / med(par_wall), ">=", 1.8, unit="x",
            pairs=(ser_wall, par_wall)))
        results.append(bench.line(
            "8a. parse alone serial/parallel", "parallel %.2f s, serial %.2f s" %
            (med(par_parse), med(ser_parse)),
            med(ser_parse) / med(par_parse), ">=", 2.5, unit="x",
            pairs=(ser_parse, par_parse)))

        sizes = class_closures(model)
        name = min(sizes, key=lambda c: (abs(sizes[c] - 100), c))
        model_bc = bench.bytecode(model)
        outputs = [os.path.join(bench.work, "8b-%s.json" % kind)
                   for kind in ("lazy", "eager")]
        one = [model_bc, "--class=" + name, "--allow-unknown"]
        lazy, eager = measure_n(bench, 3, [
            (bench.om_eval, one + ["-o", outputs[0]]),
            (bench.om_eval, one + ["--lazy-loading=false", "-o", outputs[1]])])
        with open(outputs[0], "rb") as a, open(outputs[1], "rb") as b:
            if a.read() != b.read():
                sys.exit("error: lazy and eager results of %s differ" % name)
        lazy_wall, eager_wall = [r.wall for r in lazy], [r.wall for r in eager]
        results.append(bench.line(
            "8b. om-eval one class eager/lazy bytecode",
            "%s reaching %d of %d classes: lazy %.3f s, eager %.3f s" %
            (name, sizes[name], len(sizes), med(lazy_wall), med(eager_wall)),
            med(eager_wall) / med(lazy_wall), ">=", 5.0, unit="x",
            pairs=(eager_wall, lazy_wall)))
        results += end_to_end_figures(bench, model)
    finally:
        bench.cpus = saved
    return results


# The phases of om-eval's --mlir-timing that figures 11a and 11b print, then
# what the timers leave out: "rest" is the root timer's own time (context
# set-up, freeing what is not kept), "outside" the wall clock beyond the
# root timer (start-up with dynamic loading, exit with the system's freeing
# of the memory).
EVAL_PARTS = (("scan + locations", "Scan and locations"), ("chunks", "Chunks"),
              ("merge", "Merge"), ("verify", "Verify"), ("evaluate", "Evaluate"),
              ("output", "Output"), ("rest", "Rest"))


def load_average():
    return os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")


def end_to_end_figures(bench, model):
    """11a: om-eval --class=Top of the 1M-op model end to end on 8 CPUs
    against `om-opt --mlir-disable-threading` reading, verifying and printing
    the same file, paired, wall clock; 11b: the same on 1, 2, 4, 8 and all
    CPUs. Each prints the medians of om-eval's --mlir-timing parts, its CPU
    time and peak memory, and the machine's load. The ratio is the median of
    the ratios of the pairs, each run back to back on the same CPUs, so that
    a change of load between repetitions moves both sides of a pair alike;
    11a takes 5 pairs, the other rows 3."""
    results = []
    allowed = len(os.sched_getaffinity(0))
    top = [model, "--class=Top"]
    table = []
    for count in sorted({c for c in (1, 2, 4, 8) if c <= allowed} | {allowed}):
        headline = count == 8 or (count == allowed and allowed < 8)
        bench.cpus = least_busy_cpus(count)
        load_before = load_average()
        ev, opt = measure_n(bench, 5 if headline else 3,
                            [(bench.om_eval, top),
                             (bench.om_opt, [model, "--mlir-disable-threading"])])
        load = (load_before + load_average()) / 2
        ev_wall, opt_wall = [r.wall for r in ev], [r.wall for r in opt]
        parts = [med(r.part(timer) for r in ev) for _, timer in EVAL_PARTS]
        parts.append(med(r.wall - r.timer("Total") for r in ev))
        ratio = med(a / b for a, b in zip(ev_wall, opt_wall))
        usage = (med(r.user for r in ev), med(r.sys for r in ev),
                 med(r.maxrss_kib for r in ev) / 1024)
        table.append((count, parts, med(ev_wall), med(opt_wall), ratio, usage, load))
        if headline:
            results.append(bench.line(
                "11a. om-eval/om-opt serial, %d CPUs" % count,
                "om-eval %.3f s (%s, outside the timers %.3f; user %.2f s, sys %.2f s, "
                "peak %.0f MB), om-opt --mlir-disable-threading %.3f s; load %.1f" %
                ((med(ev_wall), ", ".join("%s %.3f" % (label, part) for (label, _), part
                                          in zip(EVAL_PARTS, parts)), parts[-1]) + usage +
                 (med(opt_wall), load)),
                ratio, "<=", 0.15, pairs=(ev_wall, opt_wall)))
    print("11b. om-eval Top by CPUs (--mlir-timing parts, s; medians):", flush=True)
    print("  %-18s" % "CPUs" + "".join("%8d" % row[0] for row in table), flush=True)
    labels = [label for label, _ in EVAL_PARTS] + ["outside"]
    for i, label in enumerate(labels):
        print("  %-18s" % label + "".join("%8.3f" % row[1][i] for row in table), flush=True)
    for label, index in (("om-eval wall", 2), ("om-opt serial", 3), ("ratio", 4)):
        print("  %-18s" % label + "".join("%8.3f" % row[index] for row in table), flush=True)
    for label, i, form in (("user", 0, "%8.2f"), ("sys", 1, "%8.2f"), ("peak MB", 2, "%8.0f")):
        print("  %-18s" % label + "".join(form % row[5][i] for row in table), flush=True)
    print("  %-18s" % "load" + "".join("%8.1f" % row[6] for row in table), flush=True)
    return results


def measure_n(bench, reps, variants):
    saved = bench.args.reps
    bench.args.reps = reps
    try:
        return bench.measure(variants)
    finally:
        bench.args.reps = saved


def med(values):
    return statistics.median(list(values))


def verify_times(with_verifier, without):
    """Verification time of each repetition: the pass time with the verifier
    less the pass time without it."""
    return [a.verify_time() - b.verify_time() for a, b in zip(with_verifier, without)]


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default="build", help="build directory")
    p.add_argument("--n", type=int, default=100000, help="size N in operations")
    p.add_argument("--reps", type=int, default=5, help="repetitions of each run")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--om-opt", help="om-opt to measure (default: the build's)")
    p.add_argument("--cpus", help="comma-separated CPUs to pin runs to")
    p.add_argument("--no-micro", action="store_true", help="skip the micro-benchmarks")
    p.add_argument("--strict", action="store_true",
                   help="exit with 1 when a figure misses its goal")
    p.add_argument("--link-only", action="store_true", help="only the linking figure")
    p.add_argument("--html-only", action="store_true", help="only the HTML page figures")
    p.add_argument("--loading-only", action="store_true", help="only the loading figures")
    p.add_argument("--end-to-end-only", action="store_true",
                   help="only the end-to-end figures 11a and 11b")
    p.add_argument("--diff-only", action="store_true",
                   help="only the om-diff and sweep figures")
    p.add_argument("--loading-n", type=int, default=1000000,
                   help="size in operations of the loading figures' model")
    p.add_argument("-v", "--verbose", action="store_true")
    p.add_argument("micro_args", nargs="*", help="extra Google Benchmark flags")
    args = p.parse_args()

    kind = build_type(args.build)
    if kind != "Release":
        print("warning: %s is a %s build; figures are meant for Release" %
              (args.build, kind), file=sys.stderr)
    bench = Bench(args)
    if args.html_only:
        results = bench.html_figures(bench.generate("model", args.n))
    elif args.end_to_end_only:
        saved = bench.cpus
        try:
            model = bench.generate("model", args.loading_n)
            print("end-to-end figures: model of %d operations (%.0f MB)" %
                  (bench.counts[model], os.path.getsize(model) / 1e6), flush=True)
            results = end_to_end_figures(bench, model)
        finally:
            bench.cpus = saved
    elif args.diff_only:
        results = diff_figures.diff_figures(
            bench, bench.generate("model", args.n),
            bench.generate("model", 2 * args.n))
    else:
        results = [] if args.link_only or args.loading_only else bench.figures()
        if not args.loading_only:
            results.append(link_figure(bench))
        if not args.link_only:
            results += loading_figures(bench)
    missed = results.count(False)
    print("all %d figures meet their goals" % len(results) if not missed else
          "%d of %d figures miss their goals" % (missed, len(results)), flush=True)
    if not (args.no_micro or args.html_only or args.diff_only or args.end_to_end_only):
        bench.micro()
    return 1 if args.strict and missed else 0


if __name__ == "__main__":
    sys.exit(main())
