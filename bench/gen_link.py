#!/usr/bin/env python3
"""Generates the inputs of the linking benchmark: an object model of about N
operations split over several files.

Every file defines public classes, declares (om.class.extern) classes of the
previous file and instantiates them, and holds the same hardware modules and
a private class and hierarchical path of the same name as every other file,
so that the link resolves declarations, keeps one copy of equal modules and
renames private symbols in every file but the first.

Usage: gen_link.py N DIR [--files F] [--seed S]
Writes DIR/unit000.mlir ... and DIR/count (the number of operations, each
file's module included).
"""

import argparse
import os
import random

HEADER = """hw.module @Top {}
hw.module @Core {}
hw.hierpath private @hp [@Top::@core, @Core::@alu]

om.class private @Helper(%x: !om.integer) -> (x: !om.integer) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %y = om.integer.add %x, %c : !om.integer
  om.class.fields %y : !om.integer
}
"""
HEADER_OPS = 3 + 4

PARAMS = "%w: !om.integer, %s: !om.string, %base: !om.basepath"
FIELDS = ("w: !om.integer, s: !om.string, p: !om.path, "
          "h: !om.class.type<@Helper>")
EXTERN_FIELDS = "w: !om.integer"
USES = 4  # classes of the previous file that each file declares


def class_name(unit, index):
    return "U%d_C%d" % (unit, index)


def write_class(out, rng, unit, index, externs):
    """Writes one class; returns its number of operations."""
    lines = []
    emit = lines.append
    emit('%%c0 = om.constant #om.integer<%d : si64> : !om.integer' % rng.randrange(100))
    ints = ["%w", "%c0"]
    for i in range(rng.randint(8, 24)):
        op = rng.choice(["add", "mul"])
        emit("%%i%d = om.integer.%s %s, %s : !om.integer" %
             (i, op, rng.choice(ints[-4:]), rng.choice(ints[-4:])))
        ints.append("%%i%d" % i)
    emit('%%t = om.constant "u%d_%d" : !om.string' % (unit, index))
    emit("%str = om.string.concat %s, %t : !om.string")
    emit("%%h = om.object @Helper(%s) : (!om.integer) -> !om.class.type<@Helper>"
         % ints[-1])
    emit('%hx = om.object.field %h["x"] : (!om.class.type<@Helper>) -> !om.integer')
    emit("%p = om.path_create reference %base @hp")
    for j, target in enumerate(rng.sample(externs, min(2, len(externs)))):
        emit("%%o%d = om.object @%s(%%hx, %%str, %%base) : "
             "(!om.integer, !om.string, !om.basepath) -> !om.class.type<@%s>" %
             (j, target, target))
        emit('%%ow%d = om.object.field %%o%d["w"] : (!om.class.type<@%s>) -> !om.integer'
             % (j, j, target))
    emit("om.class.fields %s, %%str, %%p, %%h : !om.integer, !om.string, !om.path, "
         "!om.class.type<@Helper>" % ints[-1])
    out.write("om.class @%s(%s)\n    -> (%s) {\n" % (class_name(unit, index), PARAMS, FIELDS))
    for line in lines:
        out.write("  %s\n" % line)
    out.write("}\n")
    return 1 + len(lines)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("n", type=int, help="number of operations")
    p.add_argument("dir")
    p.add_argument("--files", type=int, default=100)
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()

    rng = random.Random(args.seed)
    os.makedirs(args.dir, exist_ok=True)
    per_file = max(1, args.n // args.files)
    total = 0
    for unit in range(args.files):
        prev = (unit - 1) % args.files
        externs = [class_name(prev, i) for i in range(USES)]
        with open(os.path.join(args.dir, "unit%03d.mlir" % unit), "w") as out:
            out.write(HEADER)
            ops = 1 + HEADER_OPS
            if args.files > 1:
                for name in externs:
                    out.write("om.class.extern @%s(%s)\n    -> (%s) {\n}\n" %
                              (name, PARAMS, EXTERN_FIELDS))
                    ops += 1
            else:
                externs = []
            # At least the classes that the next file declares.
            index = 0
            while index < USES or ops < per_file:
                ops += write_class(out, rng, unit, index, externs)
                index += 1
        total += ops
    with open(os.path.join(args.dir, "count"), "w") as f:
        f.write("%d\n" % total)


if __name__ == "__main__":
    main()
