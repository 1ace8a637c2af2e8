"""Actual parameters from Python, and evaluation errors."""

import pytest

import tessark_om
from conftest import CYCLE, SOURCE_DIR, VALUES, VALUES_PARAMS

PARAMS = """
om.class @Leaf(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}

om.class @Params(%i: !om.integer, %b: i1, %s: !om.string, %u8: ui8,
                 %l: !om.list<!om.list<!om.integer>>,
                 %leaf: !om.class.type<@Leaf>,
                 %any: !om.any, %base: !om.basepath, %path: !om.frozenpath)
    -> (i: !om.integer, b: i1, s: !om.string, u8: ui8,
        l: !om.list<!om.list<!om.integer>>, leaf: !om.class.type<@Leaf>,
        any: !om.any, base: !om.basepath, path: !om.frozenpath) {
  om.class.fields %i, %b, %s, %u8, %l, %leaf, %any, %base, %path
      : !om.integer, i1, !om.string, ui8, !om.list<!om.list<!om.integer>>,
        !om.class.type<@Leaf>, !om.any, !om.basepath, !om.frozenpath
}

om.class @Checked(%n: !om.integer) -> (n: !om.integer) {
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %true = om.constant true
  %is_zero = om.prop.eq %n, %zero : !om.integer
  %non_zero = om.integer.xor %is_zero, %true : i1
  om.property_assert %non_zero, "n must not be zero" : i1
  %is_one = om.prop.eq %n, %one : !om.integer
  om.property_assert %is_one, "n must be one" : i1
  om.class.fields %n : !om.integer
}

om.class @Cycle(%a: !om.integer) -> (x: !om.integer) {
  %0 = om.integer.add %0, %a : !om.integer
  om.class.fields %0 : !om.integer
}

om.class @Forever() -> () {
  %0 = om.object @Forever() : () -> !om.class.type<@Forever>
  om.class.fields
}

om.class.extern @Ext(%n: !om.integer) -> (n: !om.integer) {}

om.class @Shift(%n: !om.integer) -> (s: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %s = om.integer.shl %one, %n : !om.integer
  om.class.fields %s : !om.integer
}
""" + (
    # A string that doubles its length 40 times.
    "om.class @Doubling() -> (s: !om.string) {\n"
    '  %s0 = om.constant "ab" : !om.string\n'
    + "".join(f"  %s{i + 1} = om.string.concat %s{i}, %s{i} : !om.string\n"
              for i in range(40))
    + "  om.class.fields %s40 : !om.string\n}\n"
)


@pytest.fixture(scope="module")
def model():
    return tessark_om.parse(PARAMS, name="params.mlir")


@pytest.fixture(scope="module")
def leaf(model):
    return model.instantiate("Leaf", 3)


def good(leaf):
    return dict(i=2**200, b=False, s="é", u8=255, l=[[1], [], [-1, 2]],
                leaf=leaf, any="anything", base="Top/a",
                path="instance Top/a:Mid")


def test_parameters_by_position_and_name(model, leaf):
    params = good(leaf)
    by_name = model.instantiate("Params", **params)
    by_position = model.instantiate("Params", *params.values())
    mixed = model.instantiate("Params", params["i"], params["b"],
                              **{k: v for k, v in params.items()
                                 if k not in ("i", "b")})
    for obj in (by_name, by_position, mixed):
        assert obj.i == 2**200 and obj.b is False and obj.s == "é"
        assert obj.u8 == 255 and obj.l == [[1], [], [-1, 2]]
        assert obj.leaf is leaf and obj.any == "anything"
        assert str(obj.base) == "Top/a"
        assert obj.path.kind == "instance"


def test_only_i1_is_a_bool():
    model = tessark_om.parse(
        "om.class @Bits(%b: i1, %u: ui1, %s: si1) -> (b: i1, u: ui1, s: si1)"
        " {\n  om.class.fields %b, %u, %s : i1, ui1, si1\n}")
    bits = model.instantiate("Bits", True, 1, -1)
    assert (bits.b, bits.u, bits.s) == (True, 1, -1)
    assert type(bits.b) is bool and type(bits.u) is int
    with pytest.raises(TypeError, match="'u'.*expects an int, got bool"):
        model.instantiate("Bits", True, True, 0)


def test_path_parameters_default_to_empty_and_none_is_unknown(model, leaf):
    params = good(leaf)
    del params["base"], params["path"]
    params["i"] = None
    obj = model.instantiate("Params", **params)
    assert str(obj.base) == "" and obj.path.kind is None
    assert obj.i is None


def test_values_of_one_evaluation_are_parameters_of_another(model, leaf):
    values = tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    params = good(leaf)
    params.update(base=values.base, path=values.frozen_path)
    obj = model.instantiate("Params", **params)
    assert obj.base == values.base and obj.path == values.frozen_path


@pytest.mark.parametrize(
    "name, value, error, message",
    [
        ("i", "1", TypeError, r"'i' \(!om.integer\) expects an int, got str"),
        ("i", True, TypeError, "'i'.*expects an int, got bool"),
        ("i", 1.5, TypeError, "'i'.*got float"),
        pytest.param("i", 2**70000, ValueError, "'i'.*exceeds the limit",
                     id="i-too-wide"),
        ("b", 1, TypeError, r"'b' \(i1\) expects a bool, got int"),
        ("s", b"x", TypeError, "'s'.*expects a str, got bytes"),
        ("s", "\udc80", ValueError, "'s' is not valid Unicode"),
        ("u8", 256, ValueError, "'u8'"),
        ("u8", -1, ValueError, "'u8'"),
        ("l", [1], TypeError, r"'l\[0\]'.*expects a list, got int"),
        ("l", [[1, "2"]], TypeError, r"'l\[0\]\[1\]'.*expects an int"),
        ("l", 7, TypeError, "'l'.*expects a list"),
        ("leaf", "Leaf", TypeError, "'leaf'.*expects an Object, got str"),
        ("any", 1.5, TypeError, "'any'.*got float"),
        ("base", "Top/a b", ValueError, "'base'"),
        ("base", 3, TypeError, "'base'.*got int"),
        ("path", "nonsense Top", ValueError, "'path'"),
    ],
)
def test_bad_parameters_name_the_parameter(model, leaf, name, value, error,
                                           message):
    params = good(leaf)
    params[name] = value
    with pytest.raises(error, match=message):
        model.instantiate("Params", **params)


def test_object_of_another_class_is_a_type_error(model, leaf):
    params = good(leaf)
    params["leaf"] = model.instantiate("Checked", 1)
    with pytest.raises(TypeError, match="'leaf'.*class Leaf.*class Checked"):
        model.instantiate("Params", **params)


def test_binding_errors(model):
    with pytest.raises(TypeError, match=r"Leaf\(\) takes 1 parameters but 2"):
        model.instantiate("Leaf", 1, 2)
    with pytest.raises(TypeError, match=r"unexpected parameter 'm'; did you "
                       r"mean 'n'\? \(parameters: n\)"):
        model.instantiate("Leaf", m=1)
    with pytest.raises(TypeError, match=r"multiple values for parameter 'n'"):
        model.instantiate("Leaf", 1, n=1)
    with pytest.raises(TypeError,
                       match=r"missing 7 parameters: 'i' \(!om.integer\), "
                             r"'b' \(i1\), 's' \(!om.string\)"):
        model.instantiate("Params")
    with pytest.raises(ValueError, match="unknown class 'Nope'"):
        model.instantiate("Nope")


def test_failed_assertions_are_all_reported(model):
    with pytest.raises(tessark_om.Error) as info:
        model.instantiate("Checked", 0)
    # One error per failing object; its further failed assertions are notes.
    messages = [d.message for d in info.value.diagnostics]
    assert any("n must not be zero" in m for m in messages)
    assert any("assertion also failed: n must be one" in m for m in messages)
    for diagnostic in info.value.diagnostics:
        if diagnostic.severity == "error":
            assert diagnostic.file == "params.mlir" and diagnostic.line > 0
    # One failed assertion; an unknown condition is not checked.
    with pytest.raises(tessark_om.Error, match="n must be one"):
        model.instantiate("Checked", 2)
    assert model.instantiate("Checked", 1).n == 1
    assert model.instantiate("Checked", None).n is None


@pytest.mark.parametrize(
    "name, args, message",
    [
        ("Cycle", (1,), "evaluation cycle"),
        ("Forever", (), "depth"),
        ("Ext", (1,), "extern"),
        ("Doubling", (), "exceeds the limit of 67108864 bytes"),
        ("Shift", (16_000_000,), "exceeds the limit of 65536 bits"),
    ],
)
def test_evaluation_errors(model, name, args, message):
    with pytest.raises(tessark_om.Error, match=message) as info:
        model.instantiate(name, *args)
    assert info.value.diagnostics[0].severity == "error"


def test_size_limits_are_settable():
    model = tessark_om.parse(PARAMS)
    assert model.instantiate("Shift", 100).s == 2**100
    model.max_integer_bits = 64
    with pytest.raises(tessark_om.Error, match="limit of 64 bits"):
        model.instantiate("Shift", 100)
    with pytest.raises(ValueError, match="'n'.*limit of 64 bits"):
        model.instantiate("Shift", 2**64)
    model.max_string_bytes = 1000
    with pytest.raises(tessark_om.Error, match="limit of 1000 bytes"):
        model.instantiate("Doubling")


def test_depth_limit_is_settable():
    deep = "\n".join(
        f"om.class @C{i}() -> (n: !om.integer) {{\n"
        f"  %o = om.object @C{i + 1}() : () -> !om.class.type<@C{i + 1}>\n"
        f"  %n = om.object.field %o[\"n\"] : (!om.class.type<@C{i + 1}>)"
        f" -> !om.integer\n"
        f"  om.class.fields %n : !om.integer\n}}"
        for i in range(30)
    ) + (
        "\nom.class @C30() -> (n: !om.integer) {\n"
        "  %n = om.constant #om.integer<30 : si64> : !om.integer\n"
        "  om.class.fields %n : !om.integer\n}\n"
    )
    model = tessark_om.parse(deep)
    assert model.instantiate("C0").n == 30
    model.max_depth = 10
    with pytest.raises(tessark_om.Error, match="depth"):
        model.instantiate("C0")
    model.max_depth = 100
    assert model.instantiate("C0").n == 30


def test_subclasses_are_read_by_value(model, leaf):
    """Overridden methods of int and list subclasses neither run nor
    change the value (they could call back into the model)."""

    class Liar(int):
        def bit_length(self):
            return 1

        def __format__(self, format_spec):
            return "0"

    class Lister(list):
        def __getitem__(self, index):
            raise AssertionError("called back")

        def __iter__(self):
            raise AssertionError("called back")

    params = good(leaf)
    params.update(i=Liar(2**100), l=Lister([Lister([Liar(-(2**80))])]))
    obj = model.instantiate("Params", **params)
    assert obj.i == 2**100 and obj.l == [[-(2**80)]]


@pytest.fixture(scope="module")
def round_trip():
    path = SOURCE_DIR / "test" / "Evaluator" / "Inputs" / "roundtrip.mlir"
    return tessark_om.load(path)


def test_every_value_goes_back_in(round_trip):
    """Each field of Make, as the object it is and as its text, is a
    parameter of Echo that means the same."""
    made = round_trip.instantiate("Make", "", "")
    fields = dict(made.fields)
    assert str(fields["p"]) == "SoC/cpu0:Core/alu:"
    assert fields["q"].name == "n::@o"
    assert round_trip.instantiate("Echo", **fields).fields == made.fields

    def text(value):
        if isinstance(value, tessark_om.Path):
            return f"{value.kind} {value}" if value.kind else ""
        if isinstance(value, (tessark_om.BasePath, tessark_om.Reference,
                              tessark_om.SymbolRef)):
            return str(value)
        return value

    texts = {name: text(value) for name, value in fields.items()}
    # A reference whose name holds "::@" has no text form.
    del texts["q"]
    with pytest.raises(ValueError, match=r"'q': expected @Module::@name"):
        round_trip.instantiate("Echo", q="@SoC::@n::@o", **texts)
    echo = round_trip.instantiate("Echo", q=fields["q"], **texts)
    assert echo.fields == made.fields


def test_oversized_parameters_are_a_memory_error(model):
    big = tessark_om.parse(
        "om.class @Top(%l: !om.list<!om.list<!om.integer>>)"
        " -> (n: !om.integer) {\n"
        "  %n = om.constant #om.integer<1 : si64> : !om.integer\n"
        "  om.class.fields %n : !om.integer\n}")
    big.max_total_bytes = 1_000_000
    with pytest.raises(MemoryError, match=r"'l\[\d+\]\[\d+\]'.*size limit of "
                                          r"1000000 bytes"):
        big.instantiate("Top", [[1] * 1000] * 1000)
    big.max_total_bytes = 2**30
    assert big.instantiate("Top", [[1] * 1000] * 1000).n == 1


def test_limits_apply_to_every_parameter(model):
    narrow = tessark_om.parse(PARAMS)
    narrow.max_integer_bits = 16
    with pytest.raises(ValueError, match="'n'.*limit of 16 bits"):
        narrow.instantiate("Leaf", 2**20)
    with pytest.raises(ValueError, match=r"'n'.*integer of 65 bits"):
        narrow.instantiate("Leaf", -(2**64))
    narrow.max_string_bytes = 3
    with pytest.raises(ValueError, match="'any'.*string of 4 bytes"):
        narrow.instantiate("Params", **dict(good(None), i=1, any="four",
                                            leaf=None))


def test_parameter_names_must_be_unicode(model):
    with pytest.raises(TypeError, match="not valid Unicode"):
        model.instantiate("Leaf", **{"\udc80": 1})


def test_errors_name_the_object():
    from conftest import SOURCE_DIR
    model = tessark_om.load(
        SOURCE_DIR / "test" / "Evaluator" / "Inputs" / "memory-map.mlir")
    with pytest.raises(tessark_om.Error) as info:
        model.instantiate("MemoryMap", 2**31 + 4)
    diagnostics = info.value.diagnostics
    assert [(d.severity, d.object_path) for d in diagnostics] == [
        ("error", "MemoryMap.regions[0]"),
        ("note", None),
        ("note", "MemoryMap.regions[0]"),
        ("error", "MemoryMap.regions[1]"),
        ("note", None),
        ("note", "MemoryMap.regions[1]"),
    ]
    assert diagnostics[0].message == (
        "MemoryMap.regions[0]: assertion failed: region base must be 4 KiB "
        "aligned")
    assert diagnostics[4].message == (
        "compared values: 2147483648 (0x80000000) and 2147483652 (0x80000004)")
    assert diagnostics[5].message == (
        "in object MemoryMap.regions[1] of class Region")
    # The exception's text is the diagnostics, one per line.
    assert str(info.value).splitlines() == [str(d) for d in diagnostics]
    assert str(diagnostics[0]).startswith(
        str(diagnostics[0].file) + ":8:3: error: MemoryMap.regions[0]: ")

    with pytest.raises(ValueError, match=r"unknown class 'MemoryMp'; did you "
                       r"mean 'MemoryMap'\? \(classes: Region, MemoryMap\)"):
        model.instantiate("MemoryMp", 0)
