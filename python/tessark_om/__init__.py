"""Load, inspect and evaluate TessarkOM object models.

    import tessark_om
    chip = tessark_om.load("examples/soc.mlir").instantiate("Chip")
    print(chip.cpu0.l1.size_bytes)

`load` and `parse` read and verify a module; `Model.classes` describes its
classes; `Model.instantiate` evaluates one into an `Object` whose fields are
ordinary Python values.
"""

import os as _os

from ._tessark_om import (
    BasePath,
    ClassInfo,
    Diagnostic,
    Model,
    Object,
    Path,
    Reference,
    SymbolRef,
    _parse,
)

__all__ = [
    "BasePath",
    "ClassInfo",
    "Diagnostic",
    "Error",
    "Model",
    "Object",
    "Path",
    "Reference",
    "SymbolRef",
    "load",
    "parse",
]


class Error(Exception):
    """A model failed to parse, verify or evaluate.

    `diagnostics` holds the MLIR diagnostics, errors with their notes, in the
    order they were reported; `str()` gives them one per line as
    `file:line:col: severity: message`.
    """

    def __init__(self, message, diagnostics=()):
        super().__init__(message)
        self.diagnostics = list(diagnostics)


def load(path, *, threads=True):
    """Reads and verifies an object model from a text or bytecode file.

    Large text is parsed on all cores unless `threads` is false; the model
    and any diagnostics are the same either way.
    """
    path = _os.fspath(path)
    with open(path, "rb") as file:
        data = file.read()
    return _parse(data, path if isinstance(path, str) else _os.fsdecode(path),
                  threads)


def parse(text, name="<string>", *, threads=True):
    """Parses and verifies an object model from a string (or bytes).

    Large text is parsed on all cores unless `threads` is false.
    """
    if isinstance(text, str):
        text = text.encode()
    return _parse(text, name, threads)
