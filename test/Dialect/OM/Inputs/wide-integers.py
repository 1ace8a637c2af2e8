"""Integer literals at the width limit of the evaluator, and their values.

    wide-integers.py valid     a module of wide constants
    wide-integers.py check     compares om-opt's output on stdin with them
    wide-integers.py invalid   chunks of out-of-range literals, each with the
                               errors om-opt must report
"""

import random
import re
import sys

sys.set_int_max_str_digits(0)
W = 65536
rng = random.Random(24)


def signed(value, width):
    """The signed reading of the `width`-bit pattern of `value`."""
    value &= (1 << width) - 1
    return value - (1 << width) if value >> (width - 1) else value


# (literal text, type, the value the printer writes)
VALID = [
    (str(2 ** (W - 1) - 1), f"si{W}", 2 ** (W - 1) - 1),
    (str(-(2 ** (W - 1))), f"si{W}", -(2 ** (W - 1))),
    (hex(2 ** (W - 1) - 1), f"si{W}", 2 ** (W - 1) - 1),
    (str(2**W - 1), f"i{W}", -1),
    (str(2 ** (W - 1) + 12345), f"i{W}", signed(2 ** (W - 1) + 12345, W)),
    ("0" * 5000 + str(3**41000), f"si{W}", 3**41000),
    (str(-(3**41000)), f"si{W}", -(3**41000)),
    (str(10**39000 + 7), "si131072", 10**39000 + 7),
]
for _ in range(4):
    value = rng.randrange(-(2 ** (W - 1)), 2 ** (W - 1))
    VALID.append((str(value), f"si{W}", value))

INVALID = [
    (str(2 ** (W - 1)), f"si{W}", "integer constant out of range for attribute"),
    (str(-(2 ** (W - 1)) - 1), f"si{W}",
     "integer constant out of range for attribute"),
    (str(2**W), f"i{W}", "integer constant out of range for attribute"),
    ("9" * 40000, f"si{W}", "integer constant out of range for attribute"),
    ("-" + str(3**41000), f"ui{W}",
     "negative integer literal not valid for unsigned integer type"),
]


def constant(literal, type_):
    return f"  %c = om.constant #om.integer<{literal} : {type_}> : !om.integer"


def main(mode):
    if mode == "valid":
        for i, (literal, type_, _) in enumerate(VALID):
            print(f"om.class @C{i}() -> (x: !om.integer) {{")
            print(constant(literal, type_))
            print("  om.class.fields %c : !om.integer\n}")
    elif mode == "check":
        found = re.findall(r"#om\.integer<(-?\d+) : (\w+)>", sys.stdin.read())
        expected = [(str(value), type_) for _, type_, value in VALID]
        if found != expected:
            sys.exit(f"{len(found)} constants differ from the {len(expected)} "
                     "expected")
    elif mode == "invalid":
        chunks = []
        for literal, type_, message in INVALID:
            chunks.append(
                f"om.class @C() -> (x: !om.integer) {{\n"
                f"  // expected-error @below {{{{{message}}}}}\n"
                "  // expected-error @below {{failed to parse OMIntegerAttr "
                "parameter 'value' which is to be a `mlir::IntegerAttr`}}\n"
                f"{constant(literal, type_)}\n"
                "  om.class.fields %c : !om.integer\n}")
        chunks.append(
            "om.class @C() -> (x: !om.integer) {\n"
            "  // expected-error @below {{integers must be signed}}\n"
            f"{constant(str(2**W - 1), f'ui{W}')}\n"
            "  om.class.fields %c : !om.integer\n}")
        print("\n// -----\n".join(chunks))


if __name__ == "__main__":
    main(sys.argv[1])
