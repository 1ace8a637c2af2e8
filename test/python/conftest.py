"""Shared fixtures of the Python package tests.

Run by ctest (`make test`), which puts the build tree's package on PYTHONPATH
and names the tools; by hand:

    PYTHONPATH=build/python python3 -m pytest test/python
"""

import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]

# Every kind of value, computed from the parameters.
VALUES = """
hw.module @Top {}
hw.module @Mid {}
hw.hierpath private @mid_b [@Top::@a, @Mid::@b]

om.class @Leaf(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}

om.class @Values(%width: !om.integer, %flag: i1, %name: !om.string,
                 %byte: si8, %sizes: !om.list<!om.integer>,
                 %base: !om.basepath, %frozen: !om.frozenbasepath)
    -> (wide: !om.integer, negative: !om.integer, flag: i1, name: !om.string,
        byte: si8, sizes: !om.list<!om.integer>, unknown: !om.integer,
        nested: !om.list<!om.list<!om.string>>, leaf: !om.class.type<@Leaf>,
        leaves: !om.list<!om.class.type<@Leaf>>, ref: !om.ref,
        sym: !om.sym_ref, path: !om.path, empty: !om.path,
        frozen_path: !om.frozenpath, frozen_base: !om.frozenbasepath,
        base: !om.basepath) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %wide = om.integer.shl %one, %width : !om.integer
  %minus = om.constant #om.integer<-5 : si64> : !om.integer
  %negative = om.integer.mul %wide, %minus : !om.integer
  %unknown_in = om.unknown : !om.integer
  %unknown = om.integer.add %unknown_in, %one : !om.integer
  %x = om.constant "x" : !om.string
  %inner = om.list_create %name, %x : !om.string
  %nested = om.list_create %inner, %inner : !om.list<!om.string>
  %leaf = om.object @Leaf(%width) : (!om.integer) -> !om.class.type<@Leaf>
  %leaf2 = om.object @Leaf(%one) : (!om.integer) -> !om.class.type<@Leaf>
  %leaves = om.list_create %leaf, %leaf2, %leaf : !om.class.type<@Leaf>
  %ref = om.constant #om.ref<<@Top::@w>> : !om.ref
  %sym = om.constant #om.sym_ref<@Leaf> : !om.sym_ref
  %b = om.basepath_create %base @mid_b
  %path = om.path_create reference %b @mid_b
  %empty = om.path_empty
  %frozen_path = om.frozenpath_create member_reference %frozen
      "Top/a:Mid>regs[2].valid"
  %frozen_base = om.frozenbasepath_create %frozen "Top/a"
  om.class.fields %wide, %negative, %flag, %name, %byte, %sizes, %unknown,
      %nested, %leaf, %leaves, %ref, %sym, %path, %empty, %frozen_path,
      %frozen_base, %base
      : !om.integer, !om.integer, i1, !om.string, si8, !om.list<!om.integer>,
        !om.integer, !om.list<!om.list<!om.string>>, !om.class.type<@Leaf>,
        !om.list<!om.class.type<@Leaf>>, !om.ref, !om.sym_ref, !om.path,
        !om.path, !om.frozenpath, !om.frozenbasepath, !om.basepath
}
"""

# Two objects that name each other, and one reached twice.
CYCLE = """
om.class @Node(%name: !om.string, %peer: !om.class.type<@Node>)
    -> (name: !om.string, peer: !om.class.type<@Node>) {
  om.class.fields %name, %peer : !om.string, !om.class.type<@Node>
}

om.class @Pair() -> (a: !om.class.type<@Node>, b: !om.class.type<@Node>,
                     again: !om.list<!om.class.type<@Node>>) {
  %na = om.constant "a" : !om.string
  %nb = om.constant "b" : !om.string
  %a = om.object @Node(%na, %b)
      : (!om.string, !om.class.type<@Node>) -> !om.class.type<@Node>
  %b = om.object @Node(%nb, %a)
      : (!om.string, !om.class.type<@Node>) -> !om.class.type<@Node>
  %again = om.list_create %a, %b : !om.class.type<@Node>
  om.class.fields %a, %b, %again
      : !om.class.type<@Node>, !om.class.type<@Node>,
        !om.list<!om.class.type<@Node>>
}
"""

VALUES_PARAMS = dict(
    width=100,
    flag=True,
    name="core",
    byte=-7,
    sizes=[1, 2**70],
    base="Top/a",
    frozen="Top/a:Mid/b",
)


# Squares of 2^20-bit integers, each a tenth of a second or more: minutes in
# all, with few values.
SLOW = """
om.class @Square(%n: !om.integer) -> (x: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %a = om.integer.shl %one, %n : !om.integer
  %x = om.integer.mul %a, %a : !om.integer
  om.class.fields %x : !om.integer
}
om.class @Slow(%n: !om.integer) -> () {
""" + "".join(
    f"  %s{i} = om.object @Square(%n)"
    " : (!om.integer) -> !om.class.type<@Square>\n"
    for i in range(1000)
) + "  om.class.fields\n}\n"


TOOLS_DIR = pathlib.Path(
    os.environ.get("OM_TOOLS_DIR") or SOURCE_DIR / "build" / "bin"
)


def tool_env():
    """The environment for tools: a sanitizer runtime preloaded into this
    interpreter must not reach tools that link their own."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def run_tool(name, *args):
    """Runs a tool of the build and returns its standard output."""
    tool = TOOLS_DIR / name
    if not tool.exists():
        pytest.fail(f"{tool} not found; set OM_TOOLS_DIR")
    done = subprocess.run(
        [str(tool), *map(str, args)], capture_output=True, text=True,
        env=tool_env(),
    )
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.fixture
def om_eval():
    return lambda *args: run_tool("om-eval", *args)


@pytest.fixture
def om_opt():
    return lambda *args: run_tool("om-opt", *args)


@pytest.fixture
def soc_path():
    return SOURCE_DIR / "examples" / "soc.mlir"
