"""Evaluated objects as Python values."""

import pytest

import tessark_om
from conftest import CYCLE, VALUES, VALUES_PARAMS


@pytest.fixture
def values():
    return tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)


def test_soc_chip(soc_path):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    assert chip.class_name == "Chip"
    assert list(chip.fields) == [
        "cpu0", "cpu1", "memory_map", "l1_total", "vendor", "alu0",
    ]
    assert chip.cpu0.name == "core_cpu0" and chip["cpu1"].hart == 1
    assert chip.cpu0.l1.class_name == "Cache"
    assert chip.cpu0.l1.size_bytes == 32 * 1024
    assert chip.memory_map == [[0, 65536], [65536, 1048576]]
    assert chip.vendor == "Tessark"
    assert chip.l1_total == 65536
    assert str(chip.cpu0.alu) == "SoC/cpu0:Core>regs[0].valid"
    assert chip.cpu0.alu.kind == "member_reference"
    assert chip.alu0.kind == "instance"


def test_every_kind_of_value(values):
    wide = 2**100
    assert values.wide == wide and type(values.wide) is int
    assert values.negative == -5 * wide
    assert values.flag is True
    assert values.name == "core"
    assert values.byte == -7
    assert values.sizes == [1, 2**70]
    assert values.unknown is None
    assert values.nested == [["core", "x"], ["core", "x"]]
    assert values.leaf.n == 100
    assert [leaf.n for leaf in values.leaves] == [100, 1, 100]
    assert values.leaves[0] is values.leaf is values.leaves[2]
    assert (values.ref.module, values.ref.name) == ("Top", "w")
    assert str(values.ref) == "@Top::@w"
    assert values.sym.name == "Leaf" and str(values.sym) == "@Leaf"
    assert values.path.kind == "reference" and not values.path.frozen
    assert (values.path.module, values.path.ref) == ("Mid", "b")
    assert str(values.path).endswith(":Mid>b")
    assert values.empty.kind is None and str(values.empty) == ""
    assert values.frozen_path.kind == "member_reference"
    assert values.frozen_path.frozen
    assert str(values.frozen_path) == "Top/a:Mid/b:Top/a:Mid>regs[2].valid"
    assert values.frozen_path.steps == [
        ("Top", "a"), ("Mid", "b"), ("Top", "a")]
    assert (values.frozen_path.ref, values.frozen_path.field) == (
        "regs", "[2].valid")
    assert str(values.base) == "Top/a" and values.base.kind is None
    assert isinstance(values.frozen_base, tessark_om.BasePath)
    assert str(values.frozen_base) == "Top/a:Mid/b:Top/a"
    # Fields by item and as an ordered mapping agree with the attributes.
    assert list(values.fields)[:3] == ["wide", "negative", "flag"]
    for name, value in values.fields.items():
        assert values[name] == value
        assert getattr(values, name) == value


def test_missing_fields(values):
    with pytest.raises(AttributeError, match="no field 'nope'"):
        values.nope
    with pytest.raises(KeyError):
        values["nope"]
    assert "wide" in values and "nope" not in values
    assert "wide" in dir(values)
    assert not hasattr(values, "nope")


def test_lists_are_fresh_copies(values):
    values.sizes.append(3)
    assert values.sizes == [1, 2**70]


def test_cycles_and_shared_objects_are_one_python_object():
    pair = tessark_om.parse(CYCLE).instantiate("Pair")
    a, b = pair.a, pair.b
    assert a.peer is b and b.peer is a
    assert a.peer.peer is a
    assert pair.again[0] is a and pair.again[1] is b
    assert pair.fields["a"] is a
    assert a == pair.a and a != b
    assert len({a, b, pair.a}) == 2
    # Each evaluation has objects of its own.
    other = tessark_om.parse(CYCLE).instantiate("Pair")
    assert other.a is not a and other.a.peer.peer is other.a


def test_path_values_compare_by_kind_and_text(soc_path):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    again = tessark_om.load(soc_path).instantiate("Chip")
    assert chip.alu0 == again.alu0 and hash(chip.alu0) == hash(again.alu0)
    assert chip.cpu0.alu != chip.cpu1.alu
    assert chip.alu0 != str(chip.alu0)
    assert repr(chip.cpu0.alu) == (
        "Path('member_reference', 'SoC/cpu0:Core>regs[0].valid')"
    )


def test_repr(soc_path):
    model = tessark_om.load(soc_path)
    assert "Chip" in repr(model.instantiate("Chip"))
    assert "3 classes" in repr(model)
    assert "size_kb" in repr(model.classes["Cache"])
