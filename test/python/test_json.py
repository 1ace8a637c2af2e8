"""to_json(), to_dot() and to_html() write what om-eval writes for the same
instantiation."""

import html
import json
import re

import pytest

import tessark_om
from conftest import CYCLE, VALUES, VALUES_PARAMS


def test_soc_matches_om_eval(soc_path, om_eval):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    assert chip.to_json() == om_eval(soc_path, "--class=Chip")
    assert chip.to_dot() == om_eval(soc_path, "--class=Chip", "--format=dot")
    page = chip.to_html()
    assert page == om_eval(soc_path, "--class=Chip", "--format=html")
    frame = re.fullmatch(r'<iframe sandbox="allow-scripts" title="Chip" '
                         r'style="[^"]*" srcdoc="([^"]*)"></iframe>',
                         chip._repr_html_())
    assert frame and html.unescape(frame.group(1)) == page
    document = json.loads(chip.to_json())
    assert document["class"] == "Chip"
    assert document["fields"]["l1_total"] == chip.l1_total


def test_parameters_and_cycles_match_om_eval(tmp_path, om_eval):
    values = tmp_path / "values.mlir"
    values.write_text(VALUES)
    cycle = tmp_path / "cycle.mlir"
    cycle.write_text(CYCLE)

    obj = tessark_om.parse(VALUES).instantiate("Values", **VALUES_PARAMS)
    params = tmp_path / "params.json"
    params.write_text(json.dumps(VALUES_PARAMS))
    assert obj.to_json() == om_eval(values, "--class=Values",
                                    f"--params={params}")
    assert obj.to_json(indent=0) == json.dumps(
        json.loads(obj.to_json()), separators=(",", ":")) + "\n"

    pair = tessark_om.parse(CYCLE).instantiate("Pair")
    text = pair.to_json()
    assert text == om_eval(cycle, "--class=Pair")
    assert '"$ref"' in text
    # A reached object is written from itself, as om-eval writes a --field.
    assert pair.b.to_json() == om_eval(cycle, "--class=Pair", "--field=b")


def test_to_json_streams_to_files(tmp_path):
    # A non-ASCII name: its characters may straddle the writer's chunks.
    params = dict(VALUES_PARAMS, name="c\u00f6re-\u2713" * 40000)
    obj = tessark_om.parse(VALUES).instantiate("Values", **params)
    expected = obj.to_json()
    assert json.loads(expected)["fields"]["name"] == params["name"]

    with open(tmp_path / "text.json", "w", encoding="utf-8") as f:
        assert obj.to_json(f) is None
    with open(tmp_path / "binary.json", "wb") as f:
        obj.to_json(f, indent=0)
    assert (tmp_path / "text.json").read_text(encoding="utf-8") == expected
    assert (tmp_path / "binary.json").read_bytes() == obj.to_json(
        indent=0).encode()

    class Failing:
        def write(self, data):
            raise OSError("disk full")

    with pytest.raises(OSError, match="disk full"):
        obj.to_json(Failing())
    # The earlier signature, to_json(indent), still works.
    assert obj.to_json(4) == obj.to_json(indent=4)


@pytest.mark.parametrize("write", [
    lambda chip, limit: chip.to_json(max_output_bytes=limit),
    lambda chip, limit: chip.to_dot(max_output_bytes=limit),
    lambda chip, limit: chip.to_html(max_output_bytes=limit),
])
def test_output_limit_as_om_eval(soc_path, write):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    with pytest.raises(tessark_om.Error,
                       match="^error: the output exceeds the limit of 100 "
                             "bytes$"):
        write(chip, 100)
    assert write(chip, 1 << 20)


def test_output_limit_of_a_file(soc_path, tmp_path):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    with open(tmp_path / "cut.json", "w") as file:
        with pytest.raises(tessark_om.Error, match="limit of 100 bytes"):
            chip.to_json(file, max_output_bytes=100)
    assert len((tmp_path / "cut.json").read_bytes()) <= 100


def test_json_schema_as_om_eval(soc_path, om_eval):
    jsonschema = pytest.importorskip("jsonschema")
    model = tessark_om.load(soc_path)
    text = model.json_schema("Chip")
    assert text == om_eval(soc_path, "--class=Chip", "--schema")
    assert model.json_schema("Chip", indent=0) == om_eval(
        soc_path, "--class=Chip", "--schema", "--indent=0")
    schema = json.loads(text)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    document = json.loads(model.instantiate("Chip").to_json())
    assert not list(validator.iter_errors(document))
    document["fields"]["cpu0"]["class"] = "Cache"
    assert list(validator.iter_errors(document))
    with pytest.raises(ValueError, match="did you mean 'Chip'"):
        model.json_schema("Chp")


def test_json_schema_names_any_class():
    # Class names that JSON Pointers escape, and one named as the schema's
    # own definition of paths.
    jsonschema = pytest.importorskip("jsonschema")
    model = tessark_om.parse("""
        om.class @Path() -> () {
          om.class.fields
        }
        om.class @"a/b~c %"(%p: !om.class.type<@Path>)
            -> (p: !om.class.type<@Path>, e: !om.path) {
          %e = om.path_empty
          om.class.fields %p, %e : !om.class.type<@Path>, !om.path
        }
        om.class @Top() -> (odd: !om.class.type<@"a/b~c %">) {
          %p = om.object @Path() : () -> !om.class.type<@Path>
          %o = om.object @"a/b~c %"(%p)
              : (!om.class.type<@Path>) -> !om.class.type<@"a/b~c %">
          om.class.fields %o : !om.class.type<@"a/b~c %">
        }""")
    schema = json.loads(model.json_schema("Top"))
    assert list(schema["$defs"]) == [
        "Top", "a/b~c %", "Path", "ObjectReference", "Path_"]
    odd = schema["$defs"]["Top"]["properties"]["fields"]["properties"]["odd"]
    assert odd["anyOf"][0] == {"$ref": "#/$defs/a~1b~0c%20%25"}
    validator = jsonschema.Draft202012Validator(schema)
    document = json.loads(model.instantiate("Top").to_json())
    assert not list(validator.iter_errors(document))
    document["fields"]["odd"]["fields"]["e"] = {"basepath": ""}
    assert list(validator.iter_errors(document))
