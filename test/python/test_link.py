"""tessark_om.link links as om-link does; __version__ is the project's."""

import re

import pytest

import tessark_om
from conftest import SOURCE_DIR, run_tool

LINK = SOURCE_DIR / "examples" / "link"


def test_version_is_the_projects():
    version = re.search(r"TessarkOM version (\S+)",
                        run_tool("om-opt", "--version")).group(1)
    assert tessark_om.__version__ == version


def test_models_and_paths_link_as_om_link(tmp_path, om_eval):
    chip = tessark_om.load(LINK / "chip.mlir")
    linked = tessark_om.link(chip, str(LINK / "cache.mlir"))
    out = tmp_path / "linked.mlir"
    out.write_text(run_tool("om-link", LINK / "chip.mlir", LINK / "cache.mlir"))
    assert linked.instantiate("Chip").to_json() == om_eval(out, "--class=Chip")
    assert list(linked.classes) == list(tessark_om.load(out).classes)
    # The input model is left as it was.
    assert chip.classes["Cache"].extern
    assert "Defaults_1" not in chip.classes


def test_strict_and_link_errors(tmp_path):
    chip = LINK / "chip.mlir"
    assert tessark_om.link(chip).classes["Cache"].extern
    with pytest.raises(tessark_om.Error) as error:
        tessark_om.link(chip, strict=True)
    assert error.value.diagnostics[0].file == str(chip)
    assert "Cache" in str(error.value)

    twice = tessark_om.load(LINK / "cache.mlir")
    with pytest.raises(tessark_om.Error) as error:
        tessark_om.link(twice, twice)
    severities = [diag.severity for diag in error.value.diagnostics]
    assert severities[:2] == ["error", "note"]

    bad = tmp_path / "bad.mlir"
    bad.write_text("om.class @A(")
    with pytest.raises(tessark_om.Error) as error:
        tessark_om.link(bad)
    assert error.value.diagnostics[0].file == str(bad)
    with pytest.raises(TypeError):
        tessark_om.link()
