#!/usr/bin/env python3
"""Generates large object-model modules for the benchmarks.

Each workload is built once as a list of abstract operations and written out
either as `om` IR or, for comparison, as upstream `func`/`arith` IR with the
same number of operations and the same kinds of work:

  om                              upstream
  hw.hierpath                     func.func private (declaration)
  om.class / om.class.fields      func.func / func.return
  om.constant (integer, string)   arith.constant
  om.integer.add / mul / shl      arith.addi / muli / shli
  om.integer.and / or / xor       arith.andi / ori / xori
  om.string.concat (2 operands)   arith.ori
  om.list_create (2 operands)     arith.xori
  om.frozenbasepath_create        arith.addi (one attribute-free op)
  om.frozenpath_create            arith.subi
  om.object                       func.call (symbol use, operand types)
  om.object.field                 func.constant (symbol use, type)
  om.basepath_create, path_create func.constant (symbol use, type)

Workloads (the size N is a number of operations, met or just exceeded):

  model    many classes with parameters and fields, objects of earlier
           classes, field reads, constants, integer and string expressions,
           lists and paths; each class is instantiated by at most one later
           class and holds its objects as fields, and a last class Top
           instantiates the others, so that evaluating Top reaches every
           class once
  concat   classes of string-concatenation nests over constants and
           parameters (om only)
  fold     classes of integer chains that fold to constants (om only)

Usage: gen.py WORKLOAD N [--dialect om|upstream] [--seed S] [-o FILE]
The number of operations written (the module included) goes to stderr, or
to the file given by --count.
"""

import argparse
import random
import sys

OM_TYPES = {
    "int": "!om.integer",
    "str": "!om.string",
    "bits": "i64",
    "fbase": "!om.frozenbasepath",
    "base": "!om.basepath",
    "list": "!om.list<!om.string>",
    "fpath": "!om.frozenpath",
    "path": "!om.path",
}


def om_type(kind):
    if kind.startswith("obj:"):
        return "!om.class.type<@%s>" % kind[4:]
    return OM_TYPES[kind]


class Value:
    __slots__ = ("name", "kind", "alias")

    def __init__(self, name, kind, alias=None):
        self.name = name
        self.kind = kind
        # The upstream spelling when it is not the om one (a call result).
        self.alias = alias


class ClassSig:
    def __init__(self, name, params, fields):
        self.name = name
        self.params = params  # [(name, kind)]
        self.fields = fields  # [(name, kind)]


class Module:
    """Abstract operations, written as om or upstream text."""

    def __init__(self):
        self.hierpaths = []
        self.classes = []  # (ClassSig, [op], [Value])
        self.ops = 1  # the module

    def count(self):
        return self.ops


class Body:
    """Builds the body of one class."""

    def __init__(self, module, sig):
        self.module = module
        self.sig = sig
        self.ops = []
        self.next = 0
        self.params = [Value("%" + n, k) for n, k in sig.params]

    def value(self, kind, alias=None):
        v = Value("%%%d" % self.next, kind, alias)
        self.next += 1
        return v

    def emit(self, op, *args):
        self.ops.append((op,) + args)
        self.module.ops += 1

    def const_int(self, k):
        v = self.value("int")
        self.emit("const_int", v, k)
        return v

    def const_bits(self, k):
        v = self.value("bits")
        self.emit("const_bits", v, k)
        return v

    def const_str(self, s):
        v = self.value("str")
        self.emit("const_str", v, s)
        return v

    def binary(self, op, kind, a, b):
        v = self.value(kind)
        self.emit(op, v, a, b)
        return v

    def concat(self, operands):
        v = self.value("str")
        self.emit("concat", v, operands)
        return v

    def list2(self, a, b):
        v = self.value("list")
        self.emit("list", v, a, b)
        return v

    def frozen_base(self, base, spelling):
        v = self.value("fbase")
        self.emit("fbase", v, base, spelling)
        return v

    def frozen_path(self, kind, base, spelling):
        v = self.value("fpath")
        self.emit("fpath", v, kind, base, spelling)
        return v

    def path(self, kind, base, target):
        v = self.value("path", alias=up(base))
        self.emit("path", v, kind, base, target)
        return v

    def base_path(self, base, target):
        v = self.value("base", alias=up(base))
        self.emit("basepath", v, base, target)
        return v

    def object(self, sig, args):
        # Upstream, the first result of the call stands for the object.
        alias = None if len(sig.fields) == 1 else "%%%d#0" % self.next
        v = self.value("obj:" + sig.name, alias)
        self.emit("object", v, sig, args)
        return v

    def field(self, obj, sig, index):
        name, kind = sig.fields[index]
        if len(sig.fields) == 1:
            alias = obj.name
        else:
            alias = "%s#%d" % (obj.name, index)
        v = self.value(kind, alias=alias)
        self.emit("field", v, obj, sig, name)
        return v

    def finish(self, values):
        self.module.ops += 2  # the class and its terminator
        self.module.classes.append((self.sig, self.ops, values))


# --- Writers -----------------------------------------------------------------


def up(v):
    return v.alias or v.name


def write_om(module, out):
    w = out.write
    w("module {\n")
    for name, a, b in module.hierpaths:
        w("  hw.hierpath private @%s [@%s::@%s, @%s::@%s]\n" %
          (name, a[0], a[1], b[0], b[1]))
    for sig, ops, values in module.classes:
        params = ", ".join("%%%s: %s" % (n, om_type(k)) for n, k in sig.params)
        fields = ", ".join("%s: %s" % (n, om_type(k)) for n, k in sig.fields)
        w("  om.class @%s(%s) -> (%s) {\n" % (sig.name, params, fields))
        for op in ops:
            w("    ")
            write_om_op(op, w)
        w("    om.class.fields %s : %s\n" %
          (", ".join(v.name for v in values),
           ", ".join(om_type(v.kind) for v in values)))
        w("  }\n")
    w("}\n")


OM_BINARY = {
    "add": "om.integer.add", "mul": "om.integer.mul", "shl": "om.integer.shl",
    "and": "om.integer.and", "or": "om.integer.or", "xor": "om.integer.xor",
}


def write_om_op(op, w):
    kind, r = op[0], op[1]
    if kind == "const_int":
        w("%s = om.constant #om.integer<%d : si64> : !om.integer\n" % (r.name, op[2]))
    elif kind == "const_bits":
        w("%s = om.constant %d : i64\n" % (r.name, op[2]))
    elif kind == "const_str":
        w('%s = om.constant "%s" : !om.string\n' % (r.name, op[2]))
    elif kind in OM_BINARY:
        w("%s = %s %s, %s : %s\n" %
          (r.name, OM_BINARY[kind], op[2].name, op[3].name, om_type(r.kind)))
    elif kind == "concat":
        w("%s = om.string.concat %s : !om.string\n" %
          (r.name, ", ".join(v.name for v in op[2])))
    elif kind == "list":
        w("%s = om.list_create %s, %s : !om.string\n" % (r.name, op[2].name, op[3].name))
    elif kind == "fbase":
        w('%s = om.frozenbasepath_create %s "%s"\n' % (r.name, op[2].name, op[3]))
    elif kind == "fpath":
        w('%s = om.frozenpath_create %s %s "%s"\n' % (r.name, op[2], op[3].name, op[4]))
    elif kind == "path":
        w("%s = om.path_create %s %s @%s\n" % (r.name, op[2], op[3].name, op[4]))
    elif kind == "basepath":
        w("%s = om.basepath_create %s @%s\n" % (r.name, op[2].name, op[3]))
    elif kind == "object":
        sig, args = op[2], op[3]
        w("%s = om.object @%s(%s) : (%s) -> !om.class.type<@%s>\n" %
          (r.name, sig.name, ", ".join(a.name for a in args),
           ", ".join(om_type(a.kind) for a in args), sig.name))
    elif kind == "field":
        obj, sig, name = op[2], op[3], op[4]
        w('%s = om.object.field %s["%s"] : (!om.class.type<@%s>) -> %s\n' %
          (r.name, obj.name, name, sig.name, om_type(r.kind)))
    else:
        raise ValueError(kind)


def write_upstream(module, out):
    w = out.write
    w("module {\n")
    for name, _, _ in module.hierpaths:
        w("  func.func private @%s()\n" % name)
    for sig, ops, values in module.classes:
        params = ", ".join("%%%s: i64" % n for n, _ in sig.params)
        results = ", ".join("i64" for _ in sig.fields)
        w("  func.func @%s(%s) -> (%s) {\n" % (sig.name, params, results))
        for op in ops:
            w("    ")
            write_upstream_op(op, w)
        w("    return %s : %s\n" %
          (", ".join(up(v) for v in values), ", ".join("i64" for _ in values)))
        w("  }\n")
    w("}\n")


UP_BINARY = {
    "add": "arith.addi", "mul": "arith.muli", "shl": "arith.shli",
    "and": "arith.andi", "or": "arith.ori", "xor": "arith.xori",
    "concat": "arith.ori", "list": "arith.xori",
}


def signature(sig):
    return "(%s) -> (%s)" % (", ".join("i64" for _ in sig.params),
                             ", ".join("i64" for _ in sig.fields))


def write_upstream_op(op, w):
    kind, r = op[0], op[1]
    if kind in ("const_int", "const_bits"):
        w("%s = arith.constant %d : i64\n" % (r.name, op[2]))
    elif kind == "const_str":
        w("%s = arith.constant %d : i64\n" % (r.name, len(op[2])))
    elif kind == "concat":
        if len(op[2]) != 2:
            raise ValueError("upstream concatenations take two operands")
        w("%s = arith.ori %s, %s : i64\n" % (r.name, up(op[2][0]), up(op[2][1])))
    elif kind in UP_BINARY:
        w("%s = %s %s, %s : i64\n" % (r.name, UP_BINARY[kind], up(op[2]), up(op[3])))
    elif kind == "fbase":
        w("%s = arith.addi %s, %s : i64\n" % (r.name, up(op[2]), up(op[2])))
    elif kind == "fpath":
        w("%s = arith.subi %s, %s : i64\n" % (r.name, up(op[3]), up(op[3])))
    elif kind in ("path", "basepath"):
        target = op[4] if kind == "path" else op[3]
        w("%s = func.constant @%s : () -> ()\n" % (r.name, target))
    elif kind == "object":
        sig, args = op[2], op[3]
        n = len(sig.fields)
        name = r.name if n == 1 else "%s:%d" % (r.name, n)
        w("%s = func.call @%s(%s) : %s\n" %
          (name, sig.name, ", ".join(up(a) for a in args), signature(sig)))
    elif kind == "field":
        sig = op[3]
        w("%s = func.constant @%s : %s\n" % (r.name, sig.name, signature(sig)))
    else:
        raise ValueError(kind)


# --- Workloads ---------------------------------------------------------------


def recent(pool, rng, window=8):
    return pool[-1 - rng.randrange(min(window, len(pool)))]


def gen_model(n, rng):
    """Classes that instantiate earlier classes and compute their fields."""
    m = Module()
    num_paths = max(4, n // 2000)
    for k in range(num_paths):
        m.hierpaths.append(("hp%d" % k, ("Top", "core%d" % k), ("Core", "alu")))
    m.ops += num_paths
    sigs = []
    # The classes no class instantiates yet.
    unused = []
    i = 0
    while m.count() < n:
        name = "C%d" % i
        params = [("w%d" % j, "int") for j in range(rng.randint(1, 3))]
        params += [("s%d" % j, "str") for j in range(rng.randint(1, 2))]
        params += [("base", "fbase"), ("bpath", "base")]
        fields = [("width%d" % j, "int") for j in range(rng.randint(1, 2))]
        fields += [("label%d" % j, "str") for j in range(rng.randint(1, 2))]
        fields += [("regs", "list"), ("loc", "fpath"), ("ref", "path")]
        sig = ClassSig(name, params, fields)
        b = Body(m, sig)
        pools = {"int": [], "str": [], "fbase": [], "base": [], "list": [],
                 "fpath": [], "path": []}
        for v in b.params:
            pools[v.kind].append(v)
        small = [b.const_int(1), b.const_int(rng.randint(2, 4))]
        pools["int"] += small
        pools["str"].append(b.const_str("_"))
        pools["str"].append(b.const_str("u%d" % i))

        # Objects of earlier classes, with some of their fields read; they are
        # fields too, so that the evaluated graph holds every object.
        subs = []
        if sigs:
            for _ in range(rng.randint(0, 2)):
                if not unused:
                    break
                target = unused.pop(len(unused) - 1 - rng.randrange(min(64, len(unused))))
                args = [recent(pools[k], rng) for _, k in target.params]
                obj = b.object(target, args)
                subs.append(obj)
                readable = [j for j, (_, k) in enumerate(target.fields)
                            if k in ("int", "str")]
                for j in rng.sample(readable, rng.randint(1, len(readable))):
                    v = b.field(obj, target, j)
                    pools[v.kind].append(v)

        for _ in range(rng.randint(16, 64)):
            r = rng.random()
            if r < 0.18:
                pools["int"].append(b.binary("add", "int", recent(pools["int"], rng),
                                             recent(pools["int"], rng)))
            elif r < 0.28:
                pools["int"].append(b.binary("mul", "int", recent(pools["int"], rng),
                                             recent(pools["int"], rng)))
            elif r < 0.32:
                pools["int"].append(b.binary("shl", "int", recent(pools["int"], rng),
                                             rng.choice(small)))
            elif r < 0.40:
                pools["int"].append(b.const_int(rng.randint(0, 1 << 20)))
            elif r < 0.48:
                pools["str"].append(b.const_str("n%d_%d" % (i, rng.randrange(100))))
            elif r < 0.68:
                pools["str"].append(b.concat([recent(pools["str"], rng),
                                              recent(pools["str"], rng)]))
            elif r < 0.75:
                pools["list"].append(b.list2(recent(pools["str"], rng),
                                             recent(pools["str"], rng)))
            elif r < 0.80:
                pools["fbase"].append(b.frozen_base(
                    pools["fbase"][0], "Top/core%d:Core/alu" % rng.randrange(16)))
            elif r < 0.88:
                pools["fpath"].append(b.frozen_path(
                    rng.choice(["reference", "member_reference", "instance"]),
                    recent(pools["fbase"], rng),
                    "Top/core%d:Core/alu:ALU>regs[%d].valid" %
                    (rng.randrange(16), rng.randrange(32))))
            elif r < 0.94:
                pools["path"].append(b.path(
                    rng.choice(["reference", "instance", "dont_touch"]),
                    recent(pools["base"], rng), rng.choice(m.hierpaths)[0]))
            else:
                pools["base"].append(b.base_path(recent(pools["base"], rng),
                                                 rng.choice(m.hierpaths)[0]))
        if not pools["list"]:
            pools["list"].append(b.list2(pools["str"][-1], pools["str"][-2]))
        if not pools["fpath"]:
            pools["fpath"].append(b.frozen_path("reference", pools["fbase"][0],
                                                "Top/core0:Core/alu:ALU>r"))
        if not pools["path"]:
            pools["path"].append(b.path("reference", pools["base"][0],
                                        m.hierpaths[0][0]))
        values = []
        taken = {}
        for _, k in fields:
            pool = pools[k]
            idx = taken.get(k, 0)
            values.append(pool[max(0, len(pool) - 1 - idx)])
            taken[k] = idx + 1
        sig.fields = fields + [("sub%d" % j, v.kind) for j, v in enumerate(subs)]
        b.finish(values + subs)
        sigs.append(sig)
        unused.append(sig)
        i += 1

    # Top instantiates every class that no other class does.
    params = [("base", "fbase"), ("bpath", "base")]
    fields = [("c%d" % j, "obj:" + sig.name) for j, sig in enumerate(unused)]
    b = Body(m, ClassSig("Top", params, fields))
    pools = {"int": [b.const_int(7)], "str": [b.const_str("top")],
             "fbase": [b.params[0]], "base": [b.params[1]]}
    objects = [b.object(sig, [pools[k][0] for _, k in sig.params]) for sig in unused]
    b.finish(objects)
    return m


def gen_concat(n, rng):
    """Nests of string concatenations over constants and parameters."""
    m = Module()
    i = 0
    while m.count() < n:
        params = [("a", "str"), ("b", "str"), ("c", "str")]
        nests = 8
        fields = [("s%d" % j, "str") for j in range(nests)]
        b = Body(m, ClassSig("S%d" % i, params, fields))

        def nest(depth):
            if depth == 0:
                if rng.random() < 0.3:
                    return rng.choice(b.params)
                return b.const_str(rng.choice(["", "x", "yz", "_%d" % i]))
            return b.concat([nest(depth - 1) for _ in range(rng.randint(2, 3))])

        b.finish([nest(3) for _ in range(nests)])
        i += 1
    return m


def gen_fold(n, rng):
    """Chains of integer operations on constants that fold completely."""
    m = Module()
    i = 0
    while m.count() < n:
        chains = 8
        fields = [("v%d" % j, "int") for j in range(chains)]
        fields += [("m%d" % j, "bits") for j in range(chains)]
        b = Body(m, ClassSig("F%d" % i, [("p", "bits")], fields))
        values = []
        for _ in range(chains):
            acc = b.const_int(rng.randint(-100, 100))
            for _ in range(12):
                r = rng.random()
                if r < 0.5:
                    acc = b.binary("add", "int", acc, b.const_int(rng.randint(-9, 9)))
                elif r < 0.9:
                    acc = b.binary("mul", "int", acc, b.const_int(rng.randint(-3, 3)))
                else:
                    acc = b.binary("shl", "int", acc, b.const_int(rng.randint(0, 2)))
            values.append(acc)
        bits = []
        for _ in range(chains):
            acc = b.const_bits(rng.randint(0, 1 << 16))
            for _ in range(8):
                op = rng.choice(["and", "or", "xor"])
                acc = b.binary(op, "bits", acc, b.const_bits(rng.randint(0, 1 << 16)))
            # A parameter and'ed with zero folds too.
            acc = b.binary("or", "bits", acc,
                           b.binary("and", "bits", b.params[0], b.const_bits(0)))
            bits.append(acc)
        b.finish(values + bits)
        i += 1
    return m


WORKLOADS = {"model": gen_model, "concat": gen_concat, "fold": gen_fold}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("workload", choices=sorted(WORKLOADS))
    p.add_argument("n", type=int, help="number of operations")
    p.add_argument("--dialect", choices=["om", "upstream"], default="om")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", "--output", default="-")
    p.add_argument("--count", help="write the operation count to this file")
    args = p.parse_args()

    module = WORKLOADS[args.workload](args.n, random.Random(args.seed))
    out = sys.stdout if args.output == "-" else open(args.output, "w")
    with out:
        if args.dialect == "om":
            write_om(module, out)
        else:
            write_upstream(module, out)
    if args.count:
        with open(args.count, "w") as f:
            f.write("%d\n" % module.count())
    else:
        print("%d operations" % module.count(), file=sys.stderr)


if __name__ == "__main__":
    main()
