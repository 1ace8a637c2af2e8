"""Objects behave as read-only mappings with structural equality, a useful
repr, helpful errors and a plain-data form."""

import collections.abc

import pytest

import tessark_om
from conftest import CYCLE, VALUES, VALUES_PARAMS

# Objects in a list, reached twice, and a shared list.
CORES = """
om.class @Cache(%kb: !om.integer, %name: !om.string)
    -> (kb: !om.integer, name: !om.string) {
  om.class.fields %kb, %name : !om.integer, !om.string
}

om.class @Chip(%label: !om.string)
    -> (cores: !om.list<!om.class.type<@Cache>>,
        first: !om.class.type<@Cache>, label: !om.string,
        again: !om.list<!om.class.type<@Cache>>) {
  %l1 = om.constant "l1" : !om.string
  %l2 = om.constant "l2" : !om.string
  %kb = om.constant #om.integer<32 : si64> : !om.integer
  %kb2 = om.constant #om.integer<256 : si64> : !om.integer
  %c0 = om.object @Cache(%kb2, %l2)
      : (!om.integer, !om.string) -> !om.class.type<@Cache>
  %c1 = om.object @Cache(%kb, %l1)
      : (!om.integer, !om.string) -> !om.class.type<@Cache>
  %cores = om.list_create %c0, %c1 : !om.class.type<@Cache>
  om.class.fields %cores, %c0, %label, %cores
      : !om.list<!om.class.type<@Cache>>, !om.class.type<@Cache>,
        !om.string, !om.list<!om.class.type<@Cache>>
}
"""


@pytest.fixture(scope="module")
def cores_model():
    return tessark_om.parse(CORES)


@pytest.fixture
def chip(cores_model):
    return cores_model.instantiate("Chip", label="x")


def test_mapping_protocol(chip):
    assert isinstance(chip, collections.abc.Mapping)
    assert list(chip) == ["cores", "first", "label", "again"]
    assert len(chip) == 4
    assert list(chip.keys()) == list(chip) == list(chip.fields)
    assert list(chip.values())[2] == "x"
    assert dict(chip.items())["label"] == chip.label == chip["label"]
    assert chip.get("label") == "x" and chip.get("nope", 7) == 7
    assert chip.get("nope") is None
    assert "label" in chip and "nope" not in chip and 5 not in chip
    assert dict(chip)["first"] is chip.first
    with pytest.raises(KeyError) as error:
        chip[5]
    assert error.value.args == (5,)


def test_repr(chip, soc_path):
    assert repr(chip.cores[1]) == "<Cache Chip.cores[1] kb=32 name='l1'>"
    # Shared objects are named by their shortest path.
    assert repr(chip.first) == "<Cache Chip.cores[0] kb=256 name='l2'>"
    soc = tessark_om.load(soc_path).instantiate("Chip")
    assert repr(soc.cpu0.l1) == "<Cache Chip.cpu0.l1 size_bytes=32768 ways=4>"
    # The root carries no path; long reprs are cut near 80 characters.
    text = repr(soc)
    assert text.startswith("<Chip cpu0=<CPU> cpu1=<CPU> memory_map=[...]")
    assert text.endswith(" ...>") and len(text) <= 80
    long = tessark_om.parse(VALUES).instantiate(
        "Values", **dict(VALUES_PARAMS, name="n" * 500, width=3))
    assert repr(long) == "<Values wide=8 negative=-40 flag=True ...>"
    model = tessark_om.load(soc_path)
    assert repr(model.classes["Cache"]) == (
        "<ClassInfo Cache(size_kb: !om.integer, ways: !om.integer) -> "
        "(size_bytes: !om.integer, ways: !om.integer)>")
    assert repr(soc.alu0) == "Path('instance', 'SoC/cpu0:Core/alu:ALU')"


def test_structural_equality(cores_model):
    a = cores_model.instantiate("Chip", label="x")
    b = cores_model.instantiate("Chip", label="x")
    c = cores_model.instantiate("Chip", label="y")
    assert a == b and a is not b and not a != b
    assert hash(a) == hash(b) and len({a, b}) == 1
    assert a != c and a.cores[0] != a.cores[1]
    # Field for field, including objects inside lists.
    assert a.cores[1] == b.cores[1] and a.first == b.cores[0]
    assert a != "x" and a != None  # noqa: E711
    # Cycles terminate; two cyclic graphs built alike are equal.
    p = tessark_om.parse(CYCLE).instantiate("Pair")
    q = tessark_om.parse(CYCLE).instantiate("Pair")
    assert p == q and p.a == q.a and p.a != p.b
    assert hash(p.a) == hash(q.a)
    # Integers by value across types; bool as Python compares it.
    v = tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    w = tessark_om.parse(VALUES).instantiate(
        "Values", **dict(VALUES_PARAMS, sizes=[1, 2**70 + 1]))
    assert v == tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    assert v != w and hash(v) == hash(w)


@pytest.mark.parametrize("action, error, message", [
    (lambda o: o.lable, AttributeError,
     r"^'Chip' object has no field 'lable'; did you mean 'label'\?$"),
    (lambda o: o.zzzzzzzz, AttributeError,
     r"^'Chip' object has no field 'zzzzzzzz'$"),
    (lambda o: setattr(o, "label", 1), AttributeError, "read-only"),
    (lambda o: setattr(o, "new", 1), AttributeError, "read-only"),
    (lambda o: delattr(o, "label"), AttributeError, "read-only"),
    (lambda o: o.__setitem__("label", 1), TypeError, "read-only"),
    (lambda o: o.__delitem__("label"), TypeError, "read-only"),
])
def test_errors(chip, action, error, message):
    with pytest.raises(error, match=message):
        action(chip)
    assert chip.label == "x"


def test_to_dict_keeps_sharing_and_cycles(chip):
    plain = chip.to_dict()
    assert plain == {
        "cores": [{"kb": 256, "name": "l2"}, {"kb": 32, "name": "l1"}],
        "first": {"kb": 256, "name": "l2"},
        "label": "x",
        "again": [{"kb": 256, "name": "l2"}, {"kb": 32, "name": "l1"}],
    }
    assert plain["first"] is plain["cores"][0]
    assert plain["again"] is plain["cores"]
    pair = tessark_om.parse(CYCLE).instantiate("Pair").to_dict()
    assert pair["a"]["peer"]["peer"] is pair["a"]
    assert pair["again"][1] is pair["b"]

    v = tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    plain = v.to_dict()
    assert type(plain) is dict and type(plain["leaf"]) is dict
    assert plain["unknown"] is None and plain["flag"] is True
    assert plain["wide"] == 2**100 and plain["sizes"] == [1, 2**70]
    for name in ("path", "empty", "frozen_path", "base", "ref", "sym"):
        assert plain[name] == str(getattr(v, name))
    assert plain["ref"] == "@Top::@w" and plain["sym"] == "@Leaf"


def test_shared_lists_cost_their_size_once():
    # Each list holds the one below twice: 2**20 strings if expanded. A
    # list value met twice is one Python list, so the cost is linear.
    depth = 20
    body = ['  %l0 = om.constant "x" : !om.string']
    element = "!om.string"
    for i in range(1, depth + 1):
        body.append(f"  %l{i} = om.list_create %l{i - 1}, %l{i - 1} : "
                    f"{element}")
        element = f"!om.list<{element}>"
    text = (f"om.class @Doubling() -> (top: {element}) {{\n"
            + "\n".join(body)
            + f"\n  om.class.fields %l{depth} : {element}\n}}\n")
    obj = tessark_om.parse(text).instantiate("Doubling")
    for top in (obj.top, obj.to_dict()["top"]):
        for _ in range(depth - 1):
            assert top[0] is top[1]
            top = top[0]
    assert obj == tessark_om.parse(text).instantiate("Doubling")
    assert repr(obj) == "<Doubling top=[...]>"


def test_names_that_are_not_utf8():
    # Read with U+FFFD, as om-eval writes them, and found by that name.
    model = tessark_om.parse(r"""
        om.class @W() -> () {
          om.class.fields
        }
        om.class @Top() -> ("x\FF": !om.class.type<@W>) {
          %w = om.object @W() : () -> !om.class.type<@W>
          om.class.fields %w : !om.class.type<@W>
        }""")
    assert list(model.classes["Top"].fields) == ["x\ufffd"]
    top = model.instantiate("Top")
    assert list(top) == ["x\ufffd"] and top["x\ufffd"] is top.fields["x\ufffd"]
    assert repr(top["x\ufffd"]) == "<W Top.x\ufffd>"
    assert tessark_om.load_json(top.to_json()) == top
