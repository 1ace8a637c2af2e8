"""to_json() writes what om-eval writes for the same instantiation."""

import json

import tessark_om
from conftest import CYCLE, VALUES, VALUES_PARAMS


def test_soc_matches_om_eval(soc_path, om_eval):
    chip = tessark_om.load(soc_path).instantiate("Chip")
    assert chip.to_json() == om_eval(soc_path, "--class=Chip")
    assert chip.to_dot() == om_eval(soc_path, "--class=Chip", "--format=dot")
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
