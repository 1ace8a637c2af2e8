#!/usr/bin/env python3
"""Writes a class whose fields are random integer expression trees over
constants of mixed widths and signedness, for comparing folding with
evaluation: `om.integer.*` on `!om.integer` and the bitwise operations on
builtin integers of one type."""

import random
import sys

OM_OPS = ["add", "mul", "shl", "shr"]
BITWISE_OPS = ["and", "or", "xor"]
OM_WIDTHS = [1, 7, 8, 16, 33, 64, 65, 100]
BUILTIN_TYPES = ["i1", "i8", "si8", "ui8", "i37", "ui64", "si65"]


class Writer:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.count = 0

    def value(self, text):
        name = "%%v%d" % self.count
        self.count += 1
        self.lines.append("  %s = %s" % (name, text))
        return name

    def om_constant(self):
        width = self.rng.choice(OM_WIDTHS)
        low, high = -(1 << (width - 1)), (1 << (width - 1)) - 1
        number = self.rng.choice([low, high, 0, -1, self.rng.randint(low, high)])
        number = max(low, min(high, number))
        return self.value("om.constant #om.integer<%d : si%d> : !om.integer" %
                          (number, width))

    def om_tree(self, depth):
        if depth == 0 or self.rng.random() < 0.2:
            return self.om_constant()
        op = self.rng.choice(OM_OPS)
        lhs = self.om_tree(depth - 1)
        if op in ("shl", "shr"):
            # Amounts stay small and non-negative, so that the results stay
            # within the widths that folds build.
            amount = self.rng.randint(0, 12)
            width = self.rng.choice([5, 8, 64])
            rhs = self.value("om.constant #om.integer<%d : si%d> : !om.integer" %
                             (amount, width))
        else:
            rhs = self.om_tree(depth - 1)
        return self.value("om.integer.%s %s, %s : !om.integer" % (op, lhs, rhs))

    def builtin_constant(self, type):
        width = int(type.lstrip("siu"))
        if type.startswith("ui"):
            number = self.rng.randint(0, (1 << width) - 1)
        else:
            number = self.rng.randint(-(1 << (width - 1)), (1 << (width - 1)) - 1)
        return self.value("om.constant %d : %s" % (number, type))

    def bitwise_tree(self, type, depth):
        if depth == 0 or self.rng.random() < 0.3:
            return self.builtin_constant(type)
        op = self.rng.choice(BITWISE_OPS)
        lhs = self.bitwise_tree(type, depth - 1)
        rhs = self.bitwise_tree(type, depth - 1)
        return self.value("om.integer.%s %s, %s : %s" % (op, lhs, rhs, type))


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    trees = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(seed)
    writer = Writer(rng)
    fields = []
    for i in range(trees):
        if i % 4 == 3:
            type = rng.choice(BUILTIN_TYPES)
            fields.append(("b%d" % i, writer.bitwise_tree(type, 4), type))
        else:
            fields.append(("x%d" % i, writer.om_tree(5), "!om.integer"))
    # Equality of the trees, folded and evaluated alike.
    for i in range(0, len(fields) - 1, 2):
        (_, lhs, ltype), (_, rhs, rtype) = fields[i], fields[i + 1]
        if ltype == rtype == "!om.integer":
            fields.append(("eq%d" % i,
                           writer.value("om.prop.eq %s, %s : !om.integer" %
                                        (lhs, rhs)), "i1"))
    header = ", ".join("%s: %s" % (name, type) for name, _, type in fields)
    print("om.class @Top() -> (%s) {" % header)
    print("\n".join(writer.lines))
    print("  om.class.fields %s : %s" % (", ".join(v for _, v, _ in fields),
                                         ", ".join(t for _, _, t in fields)))
    print("}")


if __name__ == "__main__":
    main()
