"""The installed package imports from the install prefix alone."""

import os
import subprocess
import sys

import pytest

from conftest import tool_env

CHECK = """
import tessark_om, sys
chip = tessark_om.load(sys.argv[1]).instantiate("Chip")
assert chip.l1_total == 65536
maps = open("/proc/self/maps").read()
print(tessark_om.__file__)
print(all(line.split()[-1].startswith(sys.argv[2])
          for line in maps.splitlines() if "libTessarkOM" in line))
"""


def test_import_from_install_prefix(tmp_path, soc_path):
    build = os.environ.get("OM_BUILD_DIR")
    if not build:
        pytest.skip("OM_BUILD_DIR names no build tree")
    prefix = tmp_path / "prefix"
    subprocess.run(
        [os.environ.get("CMAKE_COMMAND", "cmake"), "--install", build,
         "--prefix", str(prefix)],
        check=True, stdout=subprocess.DEVNULL, env=tool_env(),
    )
    env = dict(os.environ,
               PYTHONPATH=str(prefix / "lib" / "python3" / "dist-packages"))
    done = subprocess.run(
        [sys.executable, "-c", CHECK, str(soc_path), str(prefix / "lib")],
        env=env, cwd=tmp_path, capture_output=True, text=True,
    )
    assert done.returncode == 0, done.stderr
    module, from_prefix = done.stdout.split()
    assert module.startswith(str(prefix)) and from_prefix == "True"
