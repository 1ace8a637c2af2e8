# -*- Python -*-

import os

import lit.formats

config.name = "TessarkOM"
config.test_format = lit.formats.ShTest(not lit.util.which("bash") is None)
config.suffixes = [".mlir", ".test"]
config.excludes = ["CMakeLists.txt", "lit.cfg.py", "lit.site.cfg.py", "Inputs", "html"]

config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.om_obj_root, "test")

# `om-eval` is the wrapper that validates its JSON against docs/schema/.
config.environment["OM_EVAL_REAL"] = os.path.join(config.om_tools_dir, "om-eval")
config.environment["PATH"] = os.pathsep.join(
    [
        os.path.join(config.om_obj_root, "test", "schema-bin"),
        config.om_tools_dir,
        config.llvm_tools_dir,
        config.environment.get("PATH", ""),
    ]
)
config.substitutions.append(("%schema_python", config.schema_python))

config.substitutions.append(("%om_src_root", config.om_src_root))
config.substitutions.append(("%om_obj_root", config.om_obj_root))
config.substitutions.append(("%cmake", config.cmake_command))
config.substitutions.append(("%cxx", config.cxx_compiler))
config.substitutions.append(("%cc", config.c_compiler))
config.substitutions.append(
    ("%llvm_readelf", os.path.join(config.llvm_tools_dir, "llvm-readelf"))
)
config.substitutions.append(
    ("%llvm_nm", os.path.join(config.llvm_tools_dir, "llvm-nm"))
)
config.substitutions.append(("%mlir_dir", config.mlir_dir))

# %bounded runs a command under a 2 GiB memory limit and a 60 s timeout. ASan
# reserves terabytes of address space, so sanitized builds use its RSS limit.
if "address" in config.om_sanitize:
    bounded = "env ASAN_OPTIONS=$ASAN_OPTIONS:hard_rss_limit_mb=2048 timeout 60"
else:
    bounded = "prlimit --as=2147483648 timeout 60"
config.substitutions.append(("%bounded", bounded))
