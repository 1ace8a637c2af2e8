"""Pass pipelines over a model, and the model written back as IR."""

import io

import pytest

import tessark_om

CHIP = """
hw.hierpath private @alu [@Chip::@core, @Core::@alu, @ALU]
om.class @Core(%base: !om.basepath) -> (alu: !om.path) {
  %alu = om.path_create instance %base @alu
  om.class.fields %alu : !om.path
}
om.class @Chip(%n: !om.integer, %base: !om.basepath)
    -> (n: !om.integer, core: !om.class.type<@Core>) {
  %core = om.object @Core(%base) : (!om.basepath) -> !om.class.type<@Core>
  om.class.fields %n, %core : !om.integer, !om.class.type<@Core>
}
"""


def test_freeze_strip_elaborate_and_write(tmp_path):
    model = tessark_om.parse(CHIP, "chip.mlir")
    before = model.instantiate("Chip", n=3, base="SoC/top").to_json()
    model.run_passes("builtin.module(om-freeze-paths,symbol-dce)")
    text = model.to_mlir()
    assert str(model) == text
    assert "hw.hierpath" not in text and "om.path_create" not in text
    # The classes describe the frozen module, which evaluates the same.
    assert model.classes["Chip"].params["base"] == "!om.frozenbasepath"
    assert model.instantiate("Chip", n=3, base="SoC/top").to_json() == before

    model.run_passes(
        "builtin.module(om-elaborate{class=Chip params=n=3,base=SoC/top})")
    elaborated = model.instantiate("Chip_elaborated").to_json()
    assert elaborated == before.replace('"Chip"', '"Chip_elaborated"', 1)

    # Bytecode to a path and to a binary file reads back as the same model.
    path = tmp_path / "chip.mlirbc"
    model.write_bytecode(path)
    buffer = io.BytesIO()
    model.write_bytecode(buffer)
    assert path.read_bytes() == buffer.getvalue()
    assert buffer.getvalue().startswith(b"ML\xefR")
    again = tessark_om.load(path)
    assert again.to_mlir() == model.to_mlir()
    assert again.instantiate("Chip_elaborated").to_json() == elaborated


@pytest.mark.parametrize("pipeline, message", [
    ("builtin.module(om-elaborate{class=Chip})",
     "missing actual parameters of class 'Chip': n (!om.integer)"),
    ("builtin.module(om-elaborate{class=Chp})",
     "unknown class 'Chp'; did you mean 'Chip'?"),
    ("builtin.module(om-bogus)", "invalid pass pipeline"),
])
def test_failed_pipeline_leaves_the_model(pipeline, message):
    model = tessark_om.parse(CHIP, "chip.mlir")
    text = model.to_mlir()
    with pytest.raises(tessark_om.Error) as error:
        model.run_passes(pipeline)
    assert message in str(error.value)
    assert model.to_mlir() == text
    assert "Chip_elaborated" not in model.classes
