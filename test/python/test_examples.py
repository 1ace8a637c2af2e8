"""The README's Python example and examples/python run as written."""

import contextlib
import io
import os
import re
import runpy
import sys

from conftest import SOURCE_DIR


def test_readme_example(monkeypatch):
    readme = (SOURCE_DIR / "README.md").read_text()
    section = readme.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    monkeypatch.chdir(SOURCE_DIR)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, "README.md", "exec"), {})
    assert out.getvalue() == (
        "32768 [[0, 65536], [65536, 1048576]] SoC/cpu0:Core>regs[0].valid\n"
    )


def test_memory_map(monkeypatch):
    script = SOURCE_DIR / "examples" / "python" / "memory_map.py"
    monkeypatch.setattr(sys, "argv", [str(script)])
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        try:
            runpy.run_path(str(script), run_name="__main__")
        except SystemExit as done:
            assert done.code == 0
    text = out.getvalue()
    assert "rom      0x0000000000 0x000000ffff  64 KiB" in text
    assert "ram      0x0000010000 0x000010ffff  1 MiB" in text
    assert re.search(r"core_cpu1 +1 +32 KiB +4", text)
    assert re.search(r"total +64 KiB", text)
