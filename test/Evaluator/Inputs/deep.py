"""Writes a hierarchy N objects deep: class C<i> holds an object of C<i+1>
and a field `depth` read from it, so that evaluating C0 reads N levels down."""
import sys

n = int(sys.argv[1])
out = []
for i in range(n):
    out.append(
        "om.class @C%d() -> (child: !om.class.type<@C%d>, depth: !om.integer) {\n"
        "  %%c = om.object @C%d() : () -> !om.class.type<@C%d>\n"
        "  %%d = om.object.field %%c[\"depth\"] : (!om.class.type<@C%d>) -> !om.integer\n"
        "  %%one = om.constant #om.integer<1 : si64> : !om.integer\n"
        "  %%r = om.integer.add %%d, %%one : !om.integer\n"
        "  om.class.fields %%c, %%r : !om.class.type<@C%d>, !om.integer\n"
        "}\n" % ((i,) + (i + 1,) * 5))
out.append(
    "om.class @C%d() -> (depth: !om.integer) {\n"
    "  %%z = om.constant #om.integer<0 : si64> : !om.integer\n"
    "  om.class.fields %%z : !om.integer\n"
    "}\n" % n)
sys.stdout.write("".join(out))
