"""What evaluations cost the process: memory that stays, and time after
Ctrl-C."""

import gc
import os
import signal
import subprocess
import sys
import time

import pytest

import tessark_om
from conftest import SLOW, TOOLS_DIR, tool_env

SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

EQUALITY = """
om.class @Eq(%s: !om.string, %n: !om.integer) -> (same: i1, zero: i1) {
  %x = om.constant "x" : !om.string
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %bits = om.constant #om.integer<5000 : si64> : !om.integer
  %wide = om.integer.shl %n, %bits : !om.integer
  %same = om.prop.eq %s, %x : !om.string
  %is_zero = om.prop.eq %wide, %zero : !om.integer
  om.class.fields %same, %is_zero : i1, i1
}
"""


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(SANITIZED, reason="the sanitizer keeps freed memory")
def test_evaluations_leave_the_context_as_found():
    model = tessark_om.parse(EQUALITY)

    def run(start, count):
        for i in range(start, start + count):
            # Distinct 10 KB strings and 5000-bit integers.
            obj = model.instantiate("Eq", f"{i:010}" * 1000, i + 1)
            assert not obj.same and not obj.zero
        gc.collect()

    run(0, 1000)
    before = rss_bytes()
    run(1000, 10000)
    grown = rss_bytes() - before
    assert grown < 4 << 20, f"{grown / 2**20:.1f} MB more after 10,000 runs"


CHILD = f"""
import tessark_om
model = tessark_om.parse({SLOW!r})
model.max_integer_bits = 1 << 22
print("evaluating", flush=True)
try:
    model.instantiate("Slow", (1 << 20) - 1)
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
"""


def test_ctrl_c_interrupts_an_evaluation():
    child = subprocess.Popen([sys.executable, "-c", CHILD],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "evaluating\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        # Far less than the whole evaluation takes.
        out, _ = child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
    assert out == "interrupted\n"
    print(f"KeyboardInterrupt {time.monotonic() - sent:.3f} s after SIGINT")


def test_ctrl_c_stops_om_eval(tmp_path):
    model = tmp_path / "slow.mlir"
    model.write_text(SLOW)
    output = tmp_path / "out.json"
    child = subprocess.Popen(
        [str(TOOLS_DIR / "om-eval"), str(model), "--class=Slow",
         f"--param=n={(1 << 20) - 1}", "--max-integer-bits=4194304",
         "-o", str(output)],
        stderr=subprocess.PIPE, text=True, env=tool_env())
    try:
        # Past the parse, well into the evaluation.
        time.sleep(2)
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=20)
    finally:
        child.kill()
        child.wait()
    # Ended by the signal, as without a handler, after a message.
    assert child.returncode == -signal.SIGINT
    assert err.endswith(f"{model}: error: evaluation cancelled\n")
    assert not output.exists()
