"""tessark_om.diff: the differences of two evaluations as Change values."""

import pickle

import pytest

import tessark_om

MAP = """
om.class @Region(%base: !om.integer, %size: !om.integer)
    -> (base: !om.integer, size: !om.integer) {
  om.class.fields %base, %size : !om.integer, !om.integer
}
om.class @Map(%n: !om.integer, %extra: i1)
    -> (regions: !om.list<!om.class.type<@Region>>, name: !om.string) {
  %c0 = om.constant #om.integer<0 : si64> : !om.integer
  %c1 = om.constant #om.integer<4096 : si64> : !om.integer
  %r0 = om.object @Region(%c0, %c1) : (!om.integer, !om.integer) -> !om.class.type<@Region>
  %r1 = om.object @Region(%c1, %n) : (!om.integer, !om.integer) -> !om.class.type<@Region>
  %l = om.list_create %r0, %r1 : !om.class.type<@Region>
  %s = om.constant "map" : !om.string
  om.class.fields %l, %s : !om.list<!om.class.type<@Region>>, !om.string
}
"""


@pytest.fixture(scope="module")
def model():
    return tessark_om.parse(MAP, "map.mlir")


def test_equal_graphs_give_no_changes(model):
    a = model.instantiate("Map", n=1, extra=True)
    b = model.instantiate("Map", n=1, extra=False)
    assert tessark_om.diff(a, b) == []
    assert tessark_om.diff(a, tessark_om.load_json(a.to_json())) == []


def test_changes_name_the_path_and_hold_values(model):
    a = model.instantiate("Map", n=1, extra=True)
    b = model.instantiate("Map", n=2, extra=True)
    (change,) = tessark_om.diff(a, b)
    assert change == tessark_om.Change("changed", "Map.regions[1].size", 1, 2)
    assert str(change) == "~ Map.regions[1].size: 1 -> 2"


def test_added_and_removed_objects_come_back_as_objects():
    old = tessark_om.load_json(
        '{"class":"M","fields":{"l":[{"class":"R","fields":{"x":1}}]}}')
    new = tessark_om.load_json(
        '{"class":"M","fields":{"l":[{"class":"R","fields":{"x":1}},'
        '{"class":"R","fields":{"x":2}}],"v":"y"}}')
    added, field = tessark_om.diff(old, new)
    assert (added.kind, added.path, added.old) == ("added", "M.l[1]", None)
    assert added.new.x == 2 and added.new.__class__ is tessark_om.Object
    assert str(field) == '+ M.v: "y"'
    (removed, gone) = tessark_om.diff(new, old)
    assert (removed.kind, removed.path, removed.new) == ("removed", "M.l[1]",
                                                         None)
    assert gone.path == "M.v" and gone.old == "y"
    assert pickle.loads(pickle.dumps(removed)).old.x == 2


def test_cycles_are_compared_once():
    a = tessark_om.load_json(
        '{"$anchor":"o1","class":"A","fields":{"me":{"$ref":"#o1"},"x":1}}')
    b = tessark_om.load_json(
        '{"$anchor":"o1","class":"A","fields":{"me":{"$ref":"#o1"},"x":2}}')
    assert [str(c) for c in tessark_om.diff(a, b)] == ["~ A.x: 1 -> 2"]


def test_values_that_are_not_objects_are_refused(model):
    with pytest.raises(TypeError, match="compares Objects"):
        tessark_om.diff(1, model.instantiate("Map", n=1, extra=True))
