"""load_json reads om-eval's JSON back into Objects, and pickle goes through
that form."""

import io
import pathlib
import pickle

import pytest

import tessark_om
from conftest import CYCLE, SOURCE_DIR, VALUES, VALUES_PARAMS


def evaluations():
    """(name, object) for every class of the test inputs and examples that
    evaluates without parameters (paths are empty by default)."""
    files = sorted((SOURCE_DIR / "test" / "Evaluator").glob("**/*.mlir"))
    files += sorted((SOURCE_DIR / "examples").glob("**/*.mlir"))
    for path in files:
        for i, chunk in enumerate(path.read_text().split("\n// -----\n")):
            try:
                model = tessark_om.parse(chunk, name=str(path))
            except tessark_om.Error:
                continue
            # Stress inputs of the limits fail fast.
            model.max_total_bytes = 1 << 22
            for name, info in model.classes.items():
                try:
                    yield f"{path.name}#{i}:{name}", model.instantiate(name)
                except (tessark_om.Error, MemoryError, TypeError,
                        ValueError, RuntimeWarning):
                    pass
    yield "values", tessark_om.parse(VALUES).instantiate(
        "Values", **VALUES_PARAMS)
    yield "cycle", tessark_om.parse(CYCLE).instantiate("Pair")


def test_round_trips_over_the_test_inputs():
    names = []
    for name, obj in evaluations():
        names.append(name)
        for indent in (0, 2, 3):
            text = obj.to_json(indent=indent)
            back = tessark_om.load_json(text)
            assert back.to_json(indent=indent) == text, (name, indent)
            assert back == obj and list(back) == list(obj), name
            assert back.class_name == obj.class_name
    assert len(names) > 20


def test_graph_and_values_read_back():
    pair = tessark_om.load_json(
        tessark_om.parse(CYCLE).instantiate("Pair").to_json())
    assert pair.a.peer.peer is pair.a and pair.again[1] is pair.b
    assert repr(pair.b) == "<Node Pair.b name='b' peer=<Node>>"
    v = tessark_om.load_json(
        tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
        .to_json())
    assert v.wide == 2**100 and v.negative == -5 * 2**100
    assert v.flag is True and v.unknown is None and v.byte == -7
    assert isinstance(v.path, tessark_om.Path) and v.path.kind == "reference"
    assert (v.path.module, v.path.ref) == ("Mid", "b")
    assert v.frozen_path.steps == [("Top", "a"), ("Mid", "b"), ("Top", "a")]
    assert v.frozen_path.field == "[2].valid"
    assert isinstance(v.base, tessark_om.BasePath) and str(v.base) == "Top/a"
    assert v.empty.kind is None
    assert v.ref == tessark_om.parse(VALUES).instantiate(
        "Values", **VALUES_PARAMS).ref


def test_sources(tmp_path, soc_path, om_eval):
    text = om_eval(soc_path, "--class=Chip")
    (tmp_path / "chip.json").write_text(text)
    for source in (text, text.encode(), io.StringIO(text),
                   io.BytesIO(text.encode()), tmp_path / "chip.json"):
        assert tessark_om.load_json(source).to_json() == text
    assert tessark_om.load_json(om_eval(soc_path, "--class=Chip",
                                        "--field=cpu0.hart")) == 0
    with pytest.raises(TypeError):
        tessark_om.load_json(5)


def test_deep_documents_cost_no_stack():
    depth = 200000
    text = ('{"class":"N","fields":{"next":' * depth + "null"
            + "}}" * depth + "\n")
    obj = tessark_om.load_json(text)
    assert obj.to_json(indent=0) == text
    assert obj == tessark_om.load_json(text)
    assert pickle.loads(pickle.dumps(obj)) == obj
    assert obj.to_dict()["next"]["next"]["next"] is not None


@pytest.mark.parametrize("text, message", [
    ("", "line 1, column 1: unexpected end"),
    ("{", "expected a member name"),
    ("[1,]", "unexpected character"),
    ("[1] 2", "text after the document"),
    ("1.5", "not an integer"),
    ('"\\ud800"', "unpaired surrogate"),
    ('"a\nb"', "control character"),
    ("{\n  \"class\": \"A\"}", "line 1, column 1: an object needs 'fields'"),
    ('{"class": 1, "fields": {}}', "'class' must be a string"),
    ('{"class": "A", "fields": {}, "x": 1}', "no member 'x'"),
    ('{"class": "A", "fields": {"a": 1, "a": 2}}', "'a' is given twice"),
    ('[{"$ref": "#o1"}]', "'#o1' names no anchor"),
    ('[{"$anchor": "o1", "class": "A", "fields": {}},'
     ' {"$anchor": "o1", "class": "A", "fields": {}}]', "given twice"),
    ('{"kind": "sideways", "path": "A"}', "target kind"),
    ('{"kind": null, "path": "A"}', "empty path"),
    ('{"basepath": "A/b:"}', "not a base path"),
    ('{"nothing": 1}', "not a value"),
    ("1" * 30000, "wider than"),
])
def test_faults(text, message):
    with pytest.raises(ValueError, match=message):
        tessark_om.load_json(text)


def test_pickle_every_value():
    v = tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    for name, value in v.items():
        back = pickle.loads(pickle.dumps(value))
        assert back == value and type(back) is type(value), name
        if isinstance(value, (tessark_om.Path, tessark_om.BasePath)):
            assert (back.steps, back.frozen) == (value.steps, value.frozen)
    back = pickle.loads(pickle.dumps(v))
    assert back == v and back.leaves[0] is back.leaf is back.leaves[2]
    pair = pickle.loads(pickle.dumps(
        tessark_om.parse(CYCLE).instantiate("Pair")))
    assert pair.a.peer.peer is pair.a
    # Objects pickled together stay one graph.
    a, b = pickle.loads(pickle.dumps([pair.a, pair.a]))
    assert a is b
