"""Writes models of a shape that once cost more than linear time, memory or
output: python3 shapes.py SHAPE N.

  shared         a chain N objects deep whose objects hold their child in two
                 fields (class C0)
  list-append    N appends of one element to a list (class Top)
  string-append  N appends of one character to a string (class Top)
  concat-tree    a balanced tree of concatenations of N one-element lists
  wide-list      a Child whose list has N operands, read by a Top
  wide-string    a Child whose string concatenates N operands, read by a Top
  wide-integer   a list of 2^N copies of a 65,336-bit integer (class Top)
  nested-lists   lists of two copies of a list, N levels deep (class Top)
"""
import sys


def shared(n):
    out = []
    for i in range(n):
        out.append(
            "om.class @C%d() -> (a: !om.class.type<@C%d>, b: !om.class.type<@C%d>) {\n"
            "  %%c = om.object @C%d() : () -> !om.class.type<@C%d>\n"
            "  om.class.fields %%c, %%c : !om.class.type<@C%d>, !om.class.type<@C%d>\n"
            "}\n" % ((i,) + (i + 1,) * 6))
    out.append("om.class @C%d() -> () {\n  om.class.fields\n}\n" % n)
    return out


def top(body, fields, types):
    return ["om.class @Top() -> (%s) {\n" % fields] + body + [
        "  om.class.fields %s : %s\n}\n" % (
            ", ".join("%%%s" % f.split(":")[0] for f in fields.split(", ")),
            types)]


def list_append(n):
    body = ["  %one = om.constant #om.integer<1 : si64> : !om.integer\n",
            "  %l0 = om.list_create %one : !om.integer\n",
            "  %e = om.list_create %one : !om.integer\n"]
    body += ["  %%l%d = om.list_concat %%l%d, %%e : !om.list<!om.integer>\n" %
             (i + 1, i) for i in range(n)]
    body.append("  %%l = om.list_concat %%l%d : !om.list<!om.integer>\n" % n)
    return top(body, "l: !om.list<!om.integer>", "!om.list<!om.integer>")


def string_append(n):
    body = ["  %c = om.constant \"x\" : !om.string\n",
            "  %s0 = om.constant \"\" : !om.string\n"]
    body += ["  %%s%d = om.string.concat %%s%d, %%c : !om.string\n" % (i + 1, i)
             for i in range(n)]
    body.append("  %%s = om.string.concat %%s%d : !om.string\n" % n)
    return top(body, "s: !om.string", "!om.string")


def concat_tree(n):
    body = ["  %one = om.constant #om.integer<1 : si64> : !om.integer\n"]
    level = ["%%a%d" % i for i in range(n)]
    body += ["  %s = om.list_create %%one : !om.integer\n" % v for v in level]
    depth = 0
    while len(level) > 1:
        depth += 1
        pairs = []
        for i in range(0, len(level), 2):
            name = "%%t%d_%d" % (depth, i // 2)
            body.append("  %s = om.list_concat %s : !om.list<!om.integer>\n" %
                        (name, ", ".join(level[i:i + 2])))
            pairs.append(name)
        level = pairs
    body.append("  %%l = om.list_concat %s : !om.list<!om.integer>\n" % level[0])
    return top(body, "l: !om.list<!om.integer>", "!om.list<!om.integer>")


def wide(n, kind):
    if kind == "list":
        op = "om.list_create %s : !om.integer"
        t = "!om.list<!om.integer>"
        consts = ["  %%c%d = om.constant #om.integer<%d : si64> : !om.integer\n" % (i, i)
                  for i in range(n)]
    else:
        op = "om.string.concat %s : !om.string"
        t = "!om.string"
        consts = ["  %%c%d = om.constant \"s%d\" : !om.string\n" % (i, i)
                  for i in range(n)]
    # The wide operation comes first, so that its operands are still to be
    # computed when it is reached.
    wide_op = "  %%w = %s\n" % (op % ", ".join("%%c%d" % i for i in range(n)))
    return ["om.class @Child() -> (w: %s) {\n" % t, wide_op] + consts + [
        "  om.class.fields %%w : %s\n}\n" % t,
        "om.class @Top() -> (w: %s) {\n" % t,
        "  %c = om.object @Child() : () -> !om.class.type<@Child>\n",
        "  %%w = om.object.field %%c[\"w\"] : (!om.class.type<@Child>) -> %s\n" % t,
        "  om.class.fields %%w : %s\n}\n" % t]


def wide_integer(n):
    body = ["  %one = om.constant #om.integer<1 : si64> : !om.integer\n",
            "  %k = om.constant #om.integer<65335 : si64> : !om.integer\n",
            "  %big = om.integer.shl %one, %k : !om.integer\n",
            "  %l0 = om.list_create %big : !om.integer\n"]
    body += ["  %%l%d = om.list_concat %%l%d, %%l%d : !om.list<!om.integer>\n" %
             (i + 1, i, i) for i in range(n)]
    body.append("  %%l = om.list_concat %%l%d : !om.list<!om.integer>\n" % n)
    return top(body, "l: !om.list<!om.integer>", "!om.list<!om.integer>")


def nested_lists(n):
    t = "!om.string"
    body = ["  %s = om.constant \"x\" : !om.string\n",
            "  %l0 = om.list_create %s, %s : !om.string\n"]
    for i in range(n):
        t = "!om.list<%s>" % t
        body.append("  %%l%d = om.list_create %%l%d, %%l%d : %s\n" % (i + 1, i, i, t))
    return top(body[:-1] + [body[-1]], "l%d: !om.list<%s>" % (n, t), "!om.list<%s>" % t)


shape, n = sys.argv[1], int(sys.argv[2])
out = {"shared": shared, "list-append": list_append,
       "string-append": string_append, "concat-tree": concat_tree,
       "wide-list": lambda n: wide(n, "list"),
       "wide-string": lambda n: wide(n, "string"),
       "wide-integer": wide_integer, "nested-lists": nested_lists}[shape](n)
sys.stdout.write("".join(out))
