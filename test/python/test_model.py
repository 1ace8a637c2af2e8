"""Loading, verifying and describing models."""

import subprocess
import sys

import pytest

import tessark_om
from conftest import SOURCE_DIR


def test_classes_describe_signatures_in_order(soc_path):
    model = tessark_om.load(soc_path)
    assert list(model.classes) == ["Cache", "CPU", "Chip"]
    cpu = model.classes["CPU"]
    assert cpu.name == "CPU" and not cpu.extern
    assert list(cpu.params.items()) == [
        ("name", "!om.string"),
        ("hart", "!om.integer"),
        ("base", "!om.basepath"),
        ("alu", "!om.frozenpath"),
    ]
    assert list(cpu.fields.items()) == [
        ("name", "!om.string"),
        ("hart", "!om.integer"),
        ("l1", "!om.class.type<@Cache>"),
        ("alu", "!om.frozenpath"),
    ]
    with pytest.raises(TypeError):
        model.classes["X"] = cpu


def test_extern_class():
    model = tessark_om.parse(
        "om.class.extern @Widget(%w: !om.integer) -> (w: !om.integer) {}"
    )
    widget = model.classes["Widget"]
    assert widget.extern
    assert dict(widget.params) == {"w": "!om.integer"}


def test_load_reads_bytecode(tmp_path, soc_path, om_opt):
    bytecode = tmp_path / "soc.mlirbc"
    om_opt("--emit-bytecode", soc_path, "-o", bytecode)
    model = tessark_om.load(bytecode)
    assert list(model.classes) == ["Cache", "CPU", "Chip"]
    assert model.instantiate("Chip").l1_total == 65536


@pytest.mark.parametrize(
    "text, location, message",
    [
        # Syntax.
        ("om.class @A() {\n", "bad.mlir:1:16", "expected operation name"),
        # Verification.
        (
            "om.class @A() -> (x: !om.integer) {\n"
            "  %0 = om.object @Missing() : () -> !om.class.type<@Missing>\n"
            "  om.class.fields\n}\n",
            "bad.mlir:",
            "",
        ),
        # Unknown dialect.
        ('"foo.bar"() : () -> ()', "bad.mlir:1:", "unregistered dialect"),
    ],
)
def test_parse_errors_carry_diagnostics(text, location, message):
    with pytest.raises(tessark_om.Error) as info:
        tessark_om.parse(text, name="bad.mlir")
    diagnostics = info.value.diagnostics
    assert diagnostics, "an error without diagnostics"
    first = diagnostics[0]
    assert first.severity == "error"
    assert first.file == "bad.mlir" and first.line >= 1 and first.column >= 1
    assert first.location.startswith(location)
    assert message in first.message
    assert str(first) == f"{first.location}: error: {first.message}"
    assert str(info.value).splitlines()[0] == str(first)


def test_notes_follow_their_error():
    text = "om.class @A() -> () {\n  om.class.fields\n}\n" * 2
    with pytest.raises(tessark_om.Error) as info:
        tessark_om.parse(text, name="dup.mlir")
    assert [(d.severity, d.location) for d in info.value.diagnostics] == [
        ("error", "dup.mlir:4:1"),
        ("note", "dup.mlir:1:1"),
    ]
    assert "redefinition of symbol named 'A'" in str(info.value)


def test_load_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        tessark_om.load(tmp_path / "missing.mlir")
    bad = tmp_path / "bad.mlir"
    bad.write_text("om.constant")
    with pytest.raises(tessark_om.Error) as info:
        tessark_om.load(bad)
    assert info.value.diagnostics[0].file == str(bad)
    # Not bytecode either: arbitrary bytes are a clean error.
    bad.write_bytes(b"ML\xefR\x00\xff\xff\xff\xff" + bytes(range(256)))
    with pytest.raises(tessark_om.Error):
        tessark_om.load(bad)


def test_stub_describes_the_module():
    """Every public name and member has a stub, and every stub exists."""
    import ast
    import pathlib

    stub = pathlib.Path(tessark_om.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    stubbed = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            stubbed[node.name] = {
                item.target.id if isinstance(item, ast.AnnAssign)
                else item.name
                for item in node.body
                if isinstance(item, (ast.FunctionDef, ast.AnnAssign))
            }
        elif isinstance(node, ast.FunctionDef):
            stubbed[node.name] = set()
        elif isinstance(node, ast.AnnAssign):
            stubbed[node.target.id] = set()
    assert set(tessark_om.__all__) <= set(stubbed)
    for name, members in stubbed.items():
        if name in ("Value", "Error"):  # an alias; defined in Python
            continue
        thing = getattr(tessark_om, name)
        if isinstance(thing, type):
            defined = {m for m in vars(thing) if not m.startswith("_")}
            assert defined == {m for m in members if not m.startswith("_")}, (
                name)



@pytest.fixture(scope="module")
def large_model(tmp_path_factory):
    """A generated model above the size at which text is parsed in
    parallel."""
    path = tmp_path_factory.mktemp("large") / "large.mlir"
    subprocess.run([sys.executable, str(SOURCE_DIR / "bench" / "gen.py"),
                    "model", "25000", "-o", str(path)], check=True)
    assert path.stat().st_size > 1 << 20
    return path.read_text()


@pytest.mark.parametrize("broken", [False, True])
def test_threads_give_the_serial_result(large_model, broken):
    text = large_model
    if broken:
        # A class in the middle names one that does not exist.
        text = text.replace("om.object @C1(", "om.object @Nope(", 1)
        assert text != large_model

    def outcome(threads):
        try:
            model = tessark_om.parse(text, name="large.mlir", threads=threads)
        except tessark_om.Error as error:
            return [str(d) for d in error.diagnostics]
        return [(name, dict(c.params), dict(c.fields))
                for name, c in model.classes.items()]

    serial = outcome(False)
    assert serial and isinstance(serial[0], str) == broken
    assert outcome(True) == serial


def test_threads_give_the_serial_locations(large_model):
    # The last product in the text, deep in the last chunk, overflows as a
    # shift; the error and its note name the places of the serial parse.
    last = large_model.rindex("om.integer.mul")
    text = (large_model[:last] + "om.integer.shl" +
            large_model[last + len("om.integer.mul"):])

    def outcome(threads):
        model = tessark_om.parse(text, name="large.mlir", threads=threads)
        with pytest.raises(tessark_om.Error) as error:
            model.instantiate("Top")
        return [(d.severity, d.location, d.message)
                for d in error.value.diagnostics]

    serial = outcome(False)
    assert [severity for severity, _, _ in serial] == ["error", "note"]
    assert serial[0][1] == "large.mlir:%d:11" % (
        text.count("\n", 0, last) + 1)
    assert outcome(True) == serial
