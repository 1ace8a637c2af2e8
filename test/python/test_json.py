"""to_json(), to_dot() and to_html() write what om-eval writes for the same
instantiation."""

import html
import json
import re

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
