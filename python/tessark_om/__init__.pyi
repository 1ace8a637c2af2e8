import os
from typing import (
    IO, Any, BinaryIO, ItemsView, Iterator, KeysView, Mapping, Optional,
    Sequence, Tuple, Union, ValuesView, overload,
)
from typing import Iterable, Literal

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

class Object(Mapping[str, Any]):
    """An evaluated object: a read-only mapping of field names to values, in
    declared order, whose fields are attributes too.

    A field named like a member below (`fields`, `keys`, ...) is only an
    item. `==` compares the object graphs (class names, fields, lists
    element by element, scalars by value), cycles included; `hash` is that
    of the class and the scalar fields; `is` tells objects apart. Setting or
    deleting an attribute raises AttributeError, an item TypeError.
    """

    @property
    def class_name(self) -> str: ...
    @property
    def fields(self) -> Mapping[str, Value]: ...  # in declared order
    def __getattr__(self, name: str) -> Any: ...
    def __getitem__(self, name: str) -> Any: ...
    def __contains__(self, name: object) -> bool: ...
    def __iter__(self) -> Iterator[str]: ...  # the field names, in order
    def __len__(self) -> int: ...
    def keys(self) -> KeysView[str]: ...
    def items(self) -> ItemsView[str, Any]: ...
    def values(self) -> ValuesView[Any]: ...
    @overload
    def get(self, name: str) -> Any: ...
    @overload
    def get(self, name: str, default: Any) -> Any: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def to_dict(self) -> dict[str, Any]: ...  # one dict per object: sharing and cycles stay
    # Past max_output_bytes, each raises Error as om-eval fails.
    @overload
    def to_json(
        self, file: None = None, *, indent: int = 2,
        max_output_bytes: int = ...,
    ) -> str: ...
    @overload
    def to_json(
        self, file: IO[Any], *, indent: int = 2, max_output_bytes: int = ...
    ) -> None: ...  # text or binary
    @overload
    def to_json(self, indent: int) -> str: ...  # the earlier positional form
    def to_dot(self, *, max_output_bytes: int = ...) -> str: ...
    def to_html(self, *, max_output_bytes: int = ...) -> str: ...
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
    def json_schema(self, class_name: str, *, indent: int = 2) -> str: ...  # draft 2020-12
    # One evaluation per parameter set, in order, without the GIL; a set
    # that fails to evaluate gives its Error in place.
    def instantiate_many(
        self,
        class_name: str,
        param_sets: Iterable[Mapping[str, Any]],
        threads: Optional[int] = None,
    ) -> list[Union[Object, Error]]: ...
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
def load_json(
    text_or_file: Union[
        str, bytes, IO[str], IO[bytes], os.PathLike[str], os.PathLike[bytes]
    ],
) -> Value: ...  # om-eval's JSON back in, without the model

class Change:
    kind: Literal["changed", "added", "removed"]
    path: str
    old: Optional[Value]
    new: Optional[Value]
    def __init__(
        self,
        kind: Literal["changed", "added", "removed"],
        path: str,
        old: Optional[Value],
        new: Optional[Value],
    ) -> None: ...

def diff(old: Object, new: Object) -> list[Change]: ...
