#!/usr/bin/env python3
"""Generates an object model whose class Top evaluates to a tree of objects:
FANOUT children per object down DEPTH levels, 111,111 objects with the
defaults. Each object has an id, a name and, above the leaves, the list of
its children; the page tests and the HTML benchmark open it.

    bench/gen_tree.py [--fanout 10] [--depth 5] [-o tree.mlir]
"""

import argparse
import sys


def tree_model(fanout, depth):
    lines = []
    leaf = "T%d" % depth
    lines.append("om.class @%s(%%id: !om.integer, %%name: !om.string)\n"
                 "    -> (id: !om.integer, name: !om.string, valid: i1) {\n"
                 "  %%t = om.constant true\n"
                 "  om.class.fields %%id, %%name, %%t : !om.integer, !om.string, i1\n}"
                 % leaf)
    for level in range(depth - 1, -1, -1):
        child = "T%d" % (level + 1)
        ctype = "!om.class.type<@%s>" % child
        body = ["  %%n = om.constant #om.integer<%d : si64> : !om.integer" % fanout,
                "  %base = om.integer.mul %id, %n : !om.integer",
                '  %dot = om.constant "." : !om.string']
        for i in range(fanout):
            body += ["  %%c%d = om.constant #om.integer<%d : si64> : !om.integer" % (i, i),
                     "  %%id%d = om.integer.add %%base, %%c%d : !om.integer" % (i, i),
                     '  %%s%d = om.constant "%d" : !om.string' % (i, i),
                     "  %%name%d = om.string.concat %%name, %%dot, %%s%d : !om.string" % (i, i),
                     "  %%o%d = om.object @%s(%%id%d, %%name%d)"
                     " : (!om.integer, !om.string) -> %s" % (i, child, i, i, ctype)]
        body.append("  %%kids = om.list_create %s : %s"
                    % (", ".join("%%o%d" % i for i in range(fanout)), ctype))
        body.append("  om.class.fields %%id, %%name, %%kids : !om.integer, !om.string, "
                    "!om.list<%s>" % ctype)
        lines.append("om.class @T%d(%%id: !om.integer, %%name: !om.string)\n"
                     "    -> (id: !om.integer, name: !om.string, kids: !om.list<%s>) {\n"
                     "%s\n}" % (level, ctype, "\n".join(body)))
    lines.append("om.class @Top() -> (root: !om.class.type<@T0>) {\n"
                 "  %zero = om.constant #om.integer<0 : si64> : !om.integer\n"
                 '  %name = om.constant "n" : !om.string\n'
                 "  %root = om.object @T0(%zero, %name)"
                 " : (!om.integer, !om.string) -> !om.class.type<@T0>\n"
                 "  om.class.fields %root : !om.class.type<@T0>\n}")
    return "\n\n".join(lines) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--fanout", type=int, default=10)
    p.add_argument("--depth", type=int, default=5)
    p.add_argument("-o", "--output")
    args = p.parse_args()
    text = tree_model(args.fanout, args.depth)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
