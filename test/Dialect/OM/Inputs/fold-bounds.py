"""Inputs and output summaries for fold-bounds.mlir.

  fold-bounds.py strings   writes string folds around the length bound
  fold-bounds.py hostile   writes a few lines whose unbounded folds would
                           need exabytes of memory or hours of printing
  fold-bounds.py summary   copies stdin to stdout, writing every string
                           literal longer than 64 characters as
                           "FIRST..LAST:LENGTH"
"""

import re
import sys

KIB = 1024


def strings():
    half_a = "a" * (512 * KIB)
    half_b = "b" * (512 * KIB)
    print('"test.strings"() ({')
    print('  %x = "test.src"() : () -> !om.string')
    print(f'  %a = om.constant "{half_a}" : !om.string')
    print(f'  %b = om.constant "{half_b}" : !om.string')
    print('  %c = om.constant "c" : !om.string')
    print('  %empty = om.constant "" : !om.string')
    # Exactly 1 MiB folds; one more byte does not.
    print("  %0 = om.string.concat %a, %b : !om.string")
    print("  %1 = om.string.concat %a, %b, %c : !om.string")
    # Runs are cut where they would grow beyond 1 MiB.
    print("  %2 = om.string.concat %x, %a, %empty, %b, %c, %c : !om.string")
    print("  %3 = om.string.concat %x, %c, %a, %b, %c : !om.string")
    print('  "test.sink"(%0, %1, %2, %3) : (!om.string, !om.string, '
          "!om.string, !om.string) -> ()")
    print("}) : () -> ()")


def hostile():
    print('"test.hostile"() ({')
    # Each step doubles the length: 2^41 bytes at the end.
    print('  %s0 = om.constant "ab" : !om.string')
    for i in range(40):
        print(f"  %s{i + 1} = om.string.concat %s{i}, %s{i} : !om.string")
    # A 16,777,002-bit integer, and its square.
    print("  %three = om.constant #om.integer<3 : si64> : !om.integer")
    print("  %amount = om.constant #om.integer<16777000 : si64> : !om.integer")
    print("  %big = om.integer.shl %three, %amount : !om.integer")
    print("  %square = om.integer.mul %big, %big : !om.integer")
    # A product of two of the widest integers, minutes of multiplication.
    print("  %wide = om.constant #om.integer<-1 : si16777215> : !om.integer")
    print("  %product = om.integer.mul %wide, %wide : !om.integer")
    print('  "test.sink"(%s40, %big, %square, %product) : '
          "(!om.string, !om.integer, !om.integer, !om.integer) -> ()")
    print("}) : () -> ()")


def summary():
    def shorten(match):
        text = match.group(1)
        return f'"{text[0]}..{text[-1]}:{len(text)}"'

    for line in sys.stdin:
        sys.stdout.write(re.sub(r'"([^"\\]{65,})"', shorten, line))


if __name__ == "__main__":
    {"strings": strings, "hostile": hostile, "summary": summary}[sys.argv[1]]()
