"""Load, inspect and evaluate TessarkOM object models.

    import tessark_om
    chip = tessark_om.load("examples/soc.mlir").instantiate("Chip")
    print(chip.cpu0.l1.size_bytes)

`load` and `parse` read and verify a module, `link` joins several into one;
`Model.classes` describes its classes; `Model.instantiate` evaluates one into
an `Object` whose fields are ordinary Python values. `Model.run_passes` runs
a pass pipeline over the module (`builtin.module(om-freeze-paths)`), and
`Model.to_mlir` and `Model.write_bytecode` write it out.
"""

import collections.abc as _abc
import html as _html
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
    __version__,
    _diff,
    _link,
    _load_json,
    _parse,
)

__all__ = [
    "BasePath",
    "Change",
    "ClassInfo",
    "Diagnostic",
    "Error",
    "Model",
    "Object",
    "Path",
    "Reference",
    "SymbolRef",
    "__version__",
    "diff",
    "link",
    "load",
    "load_json",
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


def _repr_html_(self):
    """The page of `to_html()` in a sandboxed frame, so that a notebook
    shows the object inline, apart from the notebook's own page."""
    return ('<iframe sandbox="allow-scripts" title="%s" '
            'style="width: 100%%; height: 36em; border: 1px solid #d8dee4" '
            'srcdoc="%s"></iframe>' %
            (_html.escape(self.class_name), _html.escape(self.to_html())))


Object._repr_html_ = _repr_html_

# An Object is a read-only Mapping of field names to values: the C++ type
# gives __getitem__, __iter__, __len__ and __contains__, the views come from
# Mapping's own mixin methods.
Object.keys = _abc.Mapping.keys
Object.items = _abc.Mapping.items
Object.values = _abc.Mapping.values
Object.get = _abc.Mapping.get
_abc.Mapping.register(Object)


def _reduce(self):
    # Pickled as its JSON, which keeps sharing and cycles.
    return load_json, (self.to_json(indent=0),)


Object.__reduce__ = _reduce


def _write_bytecode(self, file):
    """Writes the module as MLIR bytecode to `file`, a path or a binary file
    object; `load` and `parse` read it back, and so do the tools."""
    if hasattr(file, "write"):
        self._write_bytecode(file)
        return
    with open(_os.fspath(file), "wb") as stream:
        self._write_bytecode(stream)


Model.write_bytecode = _write_bytecode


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


def link(*models_or_paths, strict=False):
    """Links object models into one, as om-link does, and returns it.

    Each argument is a `Model` or the path of a text or bytecode file; models
    are left as they are. With `strict`, a class declared but not defined is
    an error. Raises `Error` with the linker's diagnostics.
    """
    if not models_or_paths:
        raise TypeError("link() needs at least one model or path")
    inputs = []
    for item in models_or_paths:
        if isinstance(item, Model):
            inputs.append(item)
            continue
        path = _os.fspath(item)
        with open(path, "rb") as file:
            data = file.read()
        name = path if isinstance(path, str) else _os.fsdecode(path)
        inputs.append((data, name))
    return _link(inputs, bool(strict))


def load_json(text_or_file):
    """Reads JSON as om-eval (or `Object.to_json`) writes it back into values,
    without the model.

    `text_or_file` is the text (str or bytes), a file object to read, or the
    path of a file. An object document gives an `Object` whose graph keeps
    the document's class names, field order, sharing and cycles
    (`$anchor`/`$ref`); integers are exact, paths `Path` and `BasePath`
    objects. `to_json()` of the result, at the document's indent, gives the
    document back. Raises ValueError for a document that om-eval would not
    write.
    """
    if isinstance(text_or_file, _os.PathLike):
        with open(text_or_file, "rb") as file:
            data = file.read()
    elif hasattr(text_or_file, "read"):
        data = text_or_file.read()
    else:
        data = text_or_file
    if isinstance(data, (bytes, bytearray, memoryview)):
        data = bytes(data).decode("utf-8")
    if not isinstance(data, str):
        raise TypeError("load_json() expects a str, bytes, a file or a path, "
                        f"got {type(data).__name__}")
    return _load_json(data.encode("utf-8"))


class Change:
    """One difference that `diff` found.

    `kind` is "changed", "added" or "removed"; `path` the object path
    (`Map.regions[3].size`), in the new evaluation except for a removal;
    `old` and `new` the values, as `load_json` gives them (`old` is None for
    an addition, `new` for a removal). `str()` gives om-diff's line.
    """

    __slots__ = ("kind", "path", "old", "new", "_line")

    def __init__(self, kind, path, old, new, _line=None):
        self.kind, self.path, self.old, self.new = kind, path, old, new
        self._line = _line

    def __eq__(self, other):
        if not isinstance(other, Change):
            return NotImplemented
        return ((self.kind, self.path, self.old, self.new) ==
                (other.kind, other.path, other.old, other.new))

    __hash__ = None

    def __repr__(self):
        return (f"Change({self.kind!r}, {self.path!r}, {self.old!r}, "
                f"{self.new!r})")

    def __str__(self):
        return self._line if self._line is not None else repr(self)


def _document(value, side):
    to_json = getattr(value, "to_json", None)
    if to_json is None:
        raise TypeError(f"diff() compares Objects, got {type(value).__name__} "
                        f"as the {side} value")
    return to_json(indent=0)


def diff(old, new):
    """The differences from `old` to `new`, two `Object`s (evaluated or read
    back with `load_json`), as a list of `Change`s in the order of the new
    graph; `[]` when they are equal.

    Objects compare by class and then field by field, lists by a longest
    common subsequence of equal elements, so one inserted element is one
    "added" change; shared objects and cycles are compared once per pair.
    """
    records = _diff(_document(old, "old"), _document(new, "new"))

    def value(text):
        return None if text is None else load_json(text)

    return [Change(kind, path, value(a), value(b), line)
            for kind, path, a, b, line in records]
