"""The figures of om-diff (10a-10c) and of parameter sweeps (10d, 10e), run
by run.py: wall clock of whole runs, pinned to the chosen CPUs, repetitions
of the two sides of a ratio interleaved."""

import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# A parameter value that moves every path of the bench model.
OTHER_BASE = "base=Top/x:X/y"


def wall(bench, argv, ok=(0,), cpus=None):
    """Seconds and peak RSS (KiB) of one run of `argv`."""
    bench.log("  " + " ".join(argv))
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=lambda: os.sched_setaffinity(
                                0, cpus or bench.cpus))
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    stderr = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if code not in ok:
        sys.exit("error: %s failed (exit %d):\n%s" %
                 (" ".join(argv), code, stderr[-4000:]))
    return seconds, usage.ru_maxrss


def interleaved(bench, variants):
    """Per variant, the wall times of `bench.args.reps` runs, interleaved."""
    times = [[] for _ in variants]
    for _ in range(bench.args.reps):
        for i, variant in enumerate(variants):
            times[i].append(sum(wall(bench, argv, ok)[0] for argv, ok in variant))
    return times


def med(values):
    return statistics.median(values)


def diff_figures(bench, model, model2):
    build = os.path.join(bench.args.build, "bin")
    om_eval, om_diff = os.path.join(build, "om-eval"), os.path.join(build, "om-diff")
    results = []

    # 10a: om-diff of two evaluations one parameter apart against the two
    # om-eval runs that make them.
    diff = [([om_diff, model, model, "--class=Top", "--new-param", OTHER_BASE],
             (1,))]
    evals = [([om_eval, model, "--class=Top", "-o", os.devnull], (0,)),
             ([om_eval, model, "--class=Top", "--param", OTHER_BASE, "-o",
               os.devnull], (0,))]
    d_all, e_all = interleaved(bench, [diff, evals])
    results.append(bench.line("10a. om-diff/two om-eval, N model",
                              "om-diff %.0f ms, two om-eval %.0f ms" %
                              (med(d_all) * 1e3, med(e_all) * 1e3),
                              med(d_all) / med(e_all), "<=", 1.5,
                              pairs=(d_all, e_all)))

    # 10b: the diff alone (stored evaluations) from N to 2N.
    stored = []
    for m in (model, model2):
        pair = []
        for extra in ([], ["--param", OTHER_BASE]):
            out = m[: -len(".mlir")] + ("-b" if extra else "-a") + ".json"
            subprocess.run([om_eval, m, "--class=Top", "-o", out] + extra,
                           check=True)
            pair.append(out)
        stored.append(pair)
    t1_all, t2_all = interleaved(
        bench, [[([om_diff] + stored[0], (1,))], [([om_diff] + stored[1], (1,))]])
    results.append(bench.line("10b. scaling 2N/N om-diff of evaluations",
                              "N %.0f ms, 2N %.0f ms" %
                              (med(t1_all) * 1e3, med(t2_all) * 1e3),
                              med(t2_all) / med(t1_all), "<=", 2.2,
                              pairs=(t2_all, t1_all)))

    # 10c: a list of 100,000 objects with one inserted in the middle.
    lists = []
    for inserted in (False, True):
        regions = [{"class": "Region", "fields": {"base": i, "size": 4096}}
                   for i in range(100000)]
        if inserted:
            regions.insert(50000, {"class": "Region",
                                   "fields": {"base": -1, "size": 1}})
        path = os.path.join(bench.work, "list-%d.json" % inserted)
        with open(path, "w") as f:
            json.dump({"class": "Map", "fields": {"regions": regions}}, f,
                      indent=2)
        lists.append(path)
    (l_all,) = interleaved(bench, [[([om_diff] + lists, (1,))]])
    results.append(bench.line("10c. om-diff of a 100k list, one insertion (s)",
                              "%.0f ms" % (med(l_all) * 1e3), med(l_all),
                              "<=", 1.0))
    for path in sum(stored, []) + lists:
        os.remove(path)
    return results + sweep_figures(bench, model)


def sweep_figures(bench, model, sets=1000):
    """10d: om-eval --sweep of `sets` parameter sets of the model on all the
    chosen CPUs against one at a time; 10e: its peak memory against one
    evaluation's times the number of CPUs."""
    om_eval = os.path.join(bench.args.build, "bin", "om-eval")
    lines = os.path.join(bench.work, "sweep.jsonl")
    with open(lines, "w") as f:
        for i in range(sets):
            f.write(json.dumps({"base": "Top/x%d:X/y" % i}) + "\n")
    sweep = [om_eval, model, "--class=Top", "--sweep=" + lines, "-o", os.devnull]
    one = [om_eval, model, "--class=Top", "--param", OTHER_BASE, "-o", os.devnull]
    t_par, rss_par = wall(bench, sweep)
    t_ser, _ = wall(bench, sweep + ["--mlir-disable-threading"])
    _, rss_one = wall(bench, one)
    os.remove(lines)
    cpus = len(bench.cpus)
    results = [bench.line("10d. sweep %d sets threads/serial" % sets,
                          "%d CPUs %.1f s, serial %.1f s; goal %.1fx is 0.6x "
                          "the CPUs" % (cpus, t_par, t_ser, 0.6 * cpus),
                          t_ser / t_par, ">=", 0.6 * cpus, unit="x")]
    results.append(bench.line("10e. sweep peak memory/(one x CPUs)",
                              "sweep %.0f MiB, one evaluation %.0f MiB x %d" %
                              (rss_par / 1024, rss_one / 1024, cpus),
                              rss_par / (rss_one * cpus), "<=", 2.0))
    return results
