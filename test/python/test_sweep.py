"""Model.instantiate_many: one evaluation per parameter set, in order."""

import json
import signal
import subprocess
import time

import pytest

import tessark_om
from conftest import SLOW, TOOLS_DIR, tool_env

MODEL = """
om.class @Cache(%kb: !om.integer, %name: !om.string)
    -> (bytes: !om.integer, name: !om.string, ok: i1) {
  %k = om.constant #om.integer<1024 : si64> : !om.integer
  %b = om.integer.mul %kb, %k : !om.integer
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %isZero = om.prop.eq %kb, %zero : !om.integer
  %false = om.constant false
  %ok = om.prop.eq %isZero, %false : i1
  om.property_assert %ok, "kb must not be zero" : i1
  om.class.fields %b, %name, %ok : !om.integer, !om.string, i1
}
om.class @Chip(%kb: !om.integer) -> (l1: !om.class.type<@Cache>) {
  %n = om.constant "l1" : !om.string
  %c = om.object @Cache(%kb, %n) : (!om.integer, !om.string) -> !om.class.type<@Cache>
  om.class.fields %c : !om.class.type<@Cache>
}
"""


@pytest.fixture(scope="module")
def model():
    return tessark_om.parse(MODEL, "chip.mlir")


@pytest.mark.parametrize("threads", [None, 1, 4])
def test_results_come_in_order(model, threads):
    sets = [{"kb": kb} for kb in range(1, 200)]
    results = model.instantiate_many("Chip", sets, threads=threads)
    assert [r.l1.bytes for r in results] == [kb * 1024 for kb in range(1, 200)]
    assert results[3].l1.bytes == model.instantiate("Chip", kb=4).l1.bytes


def test_failed_evaluations_are_errors_in_place(model):
    results = model.instantiate_many("Chip", [{"kb": 1}, {"kb": 0},
                                              {"kb": 2}])
    assert results[0].l1.bytes == 1024 and results[2].l1.bytes == 2048
    error = results[1]
    assert isinstance(error, tessark_om.Error)
    assert "kb must not be zero" in str(error)
    assert error.diagnostics[0].object_path == "Chip.l1"


def test_bad_parameter_sets_raise_before_any_evaluation(model):
    with pytest.raises(TypeError, match="dicts"):
        model.instantiate_many("Chip", [{"kb": 1}, 5])
    with pytest.raises(TypeError):
        model.instantiate_many("Chip", [{"kb": 1}, {"nope": 2}])
    with pytest.raises(ValueError, match="Chp"):
        model.instantiate_many("Chp", [{"kb": 1}])
    assert model.instantiate_many("Chip", []) == []


def test_ctrl_c_stops_every_evaluation_of_a_sweep(tmp_path):
    model = tmp_path / "slow.mlir"
    model.write_text(SLOW)
    sets = tmp_path / "sets.jsonl"
    sets.write_text("".join(json.dumps({"n": (1 << 20) - i}) + "\n"
                            for i in range(1, 41)))
    child = subprocess.Popen(
        [str(TOOLS_DIR / "om-eval"), str(model), "--class=Slow",
         f"--sweep={sets}", "--max-integer-bits=4194304", "-o",
         str(tmp_path / "out.jsonl")],
        stderr=subprocess.PIPE, text=True, env=tool_env())
    try:
        time.sleep(2)
        child.send_signal(signal.SIGINT)
        # Far less than forty evaluations take.
        child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == -signal.SIGINT
