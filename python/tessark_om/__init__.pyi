import os
from typing import IO, Any, BinaryIO, Mapping, Optional, Sequence, Tuple, Union, overload

__version__: str

Value = Union[
    None, bool, int, str, "Object", "Path", "BasePath", "Reference",
    "SymbolRef", list,
]

class Diagnostic:
    """One MLIR diagnostic."""

    @property
    def severity(self) -> str: ...  # "error", "warning", "note" or "remark"
    @property
    def file(self) -> str: ...
    @property
    def line(self) -> int: ...
    @property
    def column(self) -> int: ...
    @property
    def message(self) -> str: ...
    @property
    def location(self) -> str: ...  # "file:line:col", "file", or "" when unknown
    @property
    def object_path(self) -> Optional[str]: ...  # such as "Chip.cores[1]"

class Error(Exception):
    diagnostics: list[Diagnostic]
    def __init__(
        self, message: str, diagnostics: Sequence[Diagnostic] = ...
    ) -> None: ...

class ClassInfo:
    @property
    def name(self) -> str: ...
    @property
    def params(self) -> Mapping[str, str]: ...  # name -> type, in order
    @property
    def fields(self) -> Mapping[str, str]: ...  # name -> type, in order
    @property
    def extern(self) -> bool: ...

class Path:
    """A path to a hardware component; str() is the path string."""

    @property
    def kind(self) -> Optional[str]: ...  # None for the empty path
    @property
    def frozen(self) -> bool: ...
    @property
    def steps(self) -> list[Tuple[str, str]]: ...  # (module, instance)
    @property
    def module(self) -> str: ...
    @property
    def ref(self) -> str: ...
    @property
    def field(self) -> str: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class BasePath:
    """The instance steps a path starts from; str() is the base path."""

    @property
    def kind(self) -> None: ...
    @property
    def frozen(self) -> bool: ...
    @property
    def steps(self) -> list[Tuple[str, str]]: ...  # (module, instance)
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Reference:
    @property
    def module(self) -> str: ...
    @property
    def name(self) -> str: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class SymbolRef:
    @property
    def name(self) -> str: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Object:
    """An evaluated object; its fields are attributes and items.

    A field named like a member below (`fields`, say) is only an item.
    """

    @property
    def class_name(self) -> str: ...
    @property
    def fields(self) -> Mapping[str, Value]: ...  # in declared order
    def __getattr__(self, name: str) -> Any: ...
    def __getitem__(self, name: str) -> Any: ...
    def __contains__(self, name: object) -> bool: ...
    @overload
    def to_json(self, file: None = None, *, indent: int = 2) -> str: ...
    @overload
    def to_json(self, file: IO[Any], *, indent: int = 2) -> None: ...  # text or binary
    @overload
    def to_json(self, indent: int) -> str: ...  # the earlier positional form
    def to_dot(self) -> str: ...
    def to_html(self) -> str: ...
    def _repr_html_(self) -> str: ...  # to_html() in a sandboxed iframe

class Model:
    @property
    def name(self) -> str: ...
    @property
    def classes(self) -> Mapping[str, ClassInfo]: ...  # in module order
    max_depth: int
    max_integer_bits: int
    max_string_bytes: int
    max_total_bytes: int  # counts the parameters too
    def instantiate(
        self, class_name: str, *args: Any, **kwargs: Any
    ) -> Object: ...
    # In place; on failure raises Error and leaves the model as it was.
    def run_passes(self, pipeline: str) -> None: ...
    def to_mlir(self) -> str: ...
    def write_bytecode(
        self,
        file: Union[str, bytes, os.PathLike[str], os.PathLike[bytes], BinaryIO],
    ) -> None: ...

def load(
    path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
    *,
    threads: bool = ...,
) -> Model: ...
def parse(
    text: Union[str, bytes], name: str = ..., *, threads: bool = ...
) -> Model: ...
def link(
    *models_or_paths: Union[
        Model, str, bytes, os.PathLike[str], os.PathLike[bytes]
    ],
    strict: bool = ...,
) -> Model: ...
