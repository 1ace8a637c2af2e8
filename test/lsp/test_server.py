"""om-lsp-server driven over JSON-RPC: what it answers about object models."""

import os
import shutil
import subprocess
import time
from typing import Any, Dict, List, Tuple

import pytest

from conftest import SERVER, SRC_ROOT, start
from lspclient import Client

URI = "file:///work/model.mlir"

# Classes in each form the server reads: a custom header with a quoted field
# name and documentation, an extern class, a generic-form class, and a class
# that reads fields of all three.
MODEL = """\
hw.module @Top {}
hw.module @Core {}
hw.hierpath private @core [@Top::@core]
hw.hierpath private @alu [@Core::@alu, @ALU]

// A leaf of the model.
// It has two fields.
om.class @Leaf(%x: !om.integer) -> (value: !om.integer, "odd name": !om.string) {
  %s = om.constant "s" : !om.string
  om.class.fields %x, %s : !om.integer, !om.string
}

om.class.extern @Ext(%p: !om.integer) -> (e: !om.integer) {
}

"om.class"() <{fieldNames = ["g"], fieldTypes = {g = !om.integer}, formalParamNames = [], sym_name = "Gen"}> ({
  %0 = om.constant #om.integer<3 : si64> : !om.integer
  om.class.fields %0 : !om.integer
}) : () -> ()

om.class @User(%l: !om.class.type<@Leaf>, %base: !om.basepath, %fb: !om.frozenbasepath) -> (v: !om.integer, g: !om.integer, p: !om.path, f: !om.frozenpath) {
  %v = om.object.field %l["value"] : (!om.class.type<@Leaf>) -> !om.integer
  %w = om.object.field %l["value"] : (!om.class.type<@Leaf>) -> !om.integer
  %o = om.object.field %l["odd name"] : (!om.class.type<@Leaf>) -> !om.string
  %ext = om.elaborated_object @Ext(%v) : (!om.integer) -> !om.class.type<@Ext>
  %e = om.object.field %ext["e"] : (!om.class.type<@Ext>) -> !om.integer
  %gen = om.object @Gen() : () -> !om.class.type<@Gen>
  %g = om.object.field %gen["g"] : (!om.class.type<@Gen>) -> !om.integer
  %u = om.unknown : !om.class.type<@Leaf>
  %b = om.basepath_create %base @core
  %p = om.path_create member_instance %b @alu
  %f = om.frozenpath_create reference %fb "Top/core:Core>regs[2].valid"
  %sum = om.integer.add %v, %e : !om.integer
  om.class.fields %v, %g, %p, %f : !om.integer, !om.integer, !om.path, !om.frozenpath
}
"""
LINES = MODEL.split("\n")


def pos(needle: str, offset: int = 0, nth: int = 0) -> Tuple[int, int]:
    """The position `offset` characters into the `nth` line holding
    `needle`, at `needle`."""
    for number, line in enumerate(LINES):
        if needle in line:
            if nth == 0:
                return number, line.index(needle) + offset
            nth -= 1
    raise KeyError(needle)


def span(location: Dict[str, Any]) -> str:
    """The text a location's range covers."""
    r = location["range"]
    assert r["start"]["line"] == r["end"]["line"]
    line = LINES[r["start"]["line"]]
    return line[r["start"]["character"]:r["end"]["character"]]


def lines_of(locations: List[Dict[str, Any]]) -> List[Tuple[int, str]]:
    return sorted((loc["range"]["start"]["line"], span(loc))
                  for loc in locations)


def hover(client: Client, at: Tuple[int, int]) -> str:
    result = client.at("textDocument/hover", URI, *at)
    return result["contents"]["value"] if result else ""


@pytest.fixture
def model(client: Client) -> Client:
    client.open(URI, MODEL)
    published = client.wait_notification("textDocument/publishDiagnostics")
    assert published["diagnostics"] == []
    return client


LEAF_HEADER = ("om.class @Leaf(%x: !om.integer) -> "
               "(value: !om.integer, \"odd name\": !om.string)")


@pytest.mark.parametrize("at", [
    pos("@Leaf(", 1),                      # the definition
    pos("!om.class.type<@Leaf>)", 16),     # a type
    pos("om.unknown : !om.class.type<@Leaf>", 30),
    pos("om.class @Leaf", 3),              # the operation name
])
def test_class_hover_shows_header_and_comment(model: Client, at) -> None:
    text = hover(model, at)
    assert "```mlir\n" + LEAF_HEADER + "\n```" in text
    assert "A leaf of the model.\nIt has two fields." in text
    assert "Generic Form" not in text


@pytest.mark.parametrize("at,header", [
    (pos("@Ext(%v)", 1),
     "om.class.extern @Ext(%p: !om.integer) -> (e: !om.integer)"),
    (pos("om.object @Gen", 11), "om.class @Gen() -> (g: !om.integer)"),
])
def test_class_hover_of_extern_and_generic_classes(model: Client, at,
                                                   header) -> None:
    text = hover(model, at)
    assert "```mlir\n" + header + "\n```" in text
    assert ("External class" in text) == header.startswith("om.class.extern")


def test_generic_answers_are_kept(model: Client) -> None:
    # An SSA value, its uses and its definition.
    sum_at = pos("%sum", 1)
    assert hover(model, pos("%v, %e", 1)) == (
        'Operation: "om.object.field"\n\nResult #0\n\n'
        "Type: `!om.integer`\n\n")
    definition = model.at("textDocument/definition", URI, *pos("%v, %e", 1))
    assert lines_of(definition) == [(pos("%v = om")[0], "%v")]
    refs = model.at("textDocument/references", URI, *pos("%v = om", 1),
                    context={"includeDeclaration": True})
    assert [line for line, _ in lines_of(refs)] == sorted(
        [pos("%v = om")[0], pos("@Ext(%v)")[0], sum_at[0],
         pos("om.class.fields %v")[0]])
    # A block argument of a class is its parameter.
    assert "Parameter `l` of class `User`" in hover(model, pos("%l[", 1))
    # A symbol use leads to the operation that defines it.
    definition = model.at("textDocument/definition", URI,
                          *pos("om.object @Gen", 11))
    assert lines_of(definition) == [(pos('"om.class"')[0], '"om.class"')]
    # Other operations hover with their generic form.
    text = hover(model, pos("om.integer.add", 3))
    assert text.startswith('"om.integer.add"\n\nGeneric Form:')
    assert '= "om.integer.add"(' in text


def test_field_hover_definition_references(model: Client) -> None:
    read = pos('%l["value"]', 4)
    header = pos("value: !om.integer", 1)
    for at in (read, header):
        text = hover(model, at)
        assert text.startswith("```mlir\nvalue: !om.integer\n```")
        assert "Field of class `Leaf`" in text
    definition = model.at("textDocument/definition", URI, *read)
    assert lines_of(definition) == [(header[0], "value")]
    refs = model.at("textDocument/references", URI, *read,
                    context={"includeDeclaration": True})
    assert lines_of(refs) == [(header[0], "value"),
                              (pos("%v = om")[0], '"value"'),
                              (pos("%w = om")[0], '"value"')]
    refs = model.at("textDocument/references", URI, *header,
                    context={"includeDeclaration": False})
    assert [text for _, text in lines_of(refs)] == ['"value"', '"value"']
    # Fields of the generic form and of an extern class are fields too.
    definition = model.at("textDocument/definition", URI,
                          *pos('%gen["g"]', 7))
    assert lines_of(definition) == [(pos('"om.class"')[0], '"g"')]
    definition = model.at("textDocument/definition", URI,
                          *pos('%ext["e"]', 7))
    assert lines_of(definition) == [(pos("@Ext(%p")[0], "e")]


def edits_of(result: Dict[str, Any]) -> List[Tuple[int, str, str]]:
    return sorted((e["range"]["start"]["line"], span(e), e["newText"])
                  for e in result["changes"][URI])


@pytest.mark.parametrize("at,new,expected", [
    # A bare name stays bare in the header; reads are strings.
    (pos('%l["value"]', 4), "val",
     [(pos("value: !om")[0], "value", "val"),
      (pos("%v = om")[0], '"value"', '"val"'),
      (pos("%w = om")[0], '"value"', '"val"')]),
    # A name that is not a keyword is quoted in the header too.
    (pos('"odd name":', 2), "a b",
     [(pos('"odd name":')[0], '"odd name"', '"a b"'),
      (pos("%o = om")[0], '"odd name"', '"a b"')]),
    # The generic form: fieldNames and fieldTypes.
    (pos('%gen["g"]', 7), "h",
     [(pos('"om.class"')[0], '"g"', '"h"'),
      (pos('"om.class"')[0], "g", "h"),
      (pos('%gen["g"]')[0], '"g"', '"h"')]),
    # A class, in its types too.
    (pos("@Leaf(", 2), "Twig",
     [(pos("@Leaf(")[0], "@Leaf", "@Twig"),
      (pos("om.class @User")[0], "@Leaf", "@Twig"),
      (pos('%l["value"]')[0], "@Leaf", "@Twig"),
      (pos("%w = om")[0], "@Leaf", "@Twig"),
      (pos("%o = om")[0], "@Leaf", "@Twig"),
      (pos("%u = om")[0], "@Leaf", "@Twig")]),
    # A value: its definition and uses.
    (pos("%v, %e", 1), "%val",
     [(pos("%v = om")[0], "%v", "%val"),
      (pos("@Ext(%v)")[0], "%v", "%val"),
      (pos("%sum =")[0], "%v", "%val"),
      (pos("om.class.fields %v")[0], "%v", "%val")]),
])
def test_rename(model: Client, at, new, expected) -> None:
    prepared = model.at("textDocument/prepareRename", URI, *at)
    assert prepared["placeholder"] in span(prepared)
    result = model.at("textDocument/rename", URI, *at, newName=new)
    assert edits_of(result) == sorted(expected)


def test_rename_field_of_generic_class_with_attributes(client: Client) -> None:
    text = """\
"om.class"() ({
  %0 = om.constant #om.integer<3 : si64> : !om.integer
  om.class.fields %0 : !om.integer
}) {fieldNames = ["g"], fieldTypes = {g = !om.integer}, formalParamNames = [], sym_name = "Gen"} : () -> ()
om.class @U() -> (x: !om.integer) {
  %gen = om.object @Gen() : () -> !om.class.type<@Gen>
  %g = om.object.field %gen["g"] : (!om.class.type<@Gen>) -> !om.integer
  om.class.fields %g : !om.integer
}
"""
    client.open(URI, text)
    result = client.at("textDocument/rename", URI, 6, 29, newName="h")
    starts = [(e["range"]["start"], e["newText"])
              for e in result["changes"][URI]]
    assert sorted((start["line"], start["character"], new)
                  for start, new in starts) == [
        (3, 18, '"h"'), (3, 38, "h"), (6, 28, '"h"')]


@pytest.mark.parametrize("at,new,message", [
    (pos('%l["value"]', 4), "odd name", "already has a field named"),
    (pos('%l["value"]', 4), "", "cannot be empty"),
    (pos("om.integer.add", 3), "x", "no field, symbol or value"),
    (pos("@Leaf(", 2), "Ext", "a symbol named 'Ext' already exists"),
    (pos("om.object @Gen", 11), "G", "not written as @name"),
    (pos("%v, %e", 1), "w", "the value %w is already defined"),
    (pos("%v, %e", 1), "a b", "is not a value name"),
])
def test_rename_refused(model: Client, at, new, message) -> None:
    with pytest.raises(RuntimeError, match=message):
        model.at("textDocument/rename", URI, *at, newName=new)
    if message.startswith("no field"):
        assert model.at("textDocument/prepareRename", URI, *at) is None


def test_path_hovers(model: Client) -> None:
    text = hover(model, pos("%base @core", 7))
    assert "hw.hierpath private @core [@Top::@core]" in text
    assert "appends `Top/core`" in text
    text = hover(model, pos("%b @alu", 4))
    assert "hw.hierpath private @alu [@Core::@alu, @ALU]" in text
    assert "(member_instance), it appends `Core/alu:ALU`" in text
    text = hover(model, pos('"Top/core:Core>', 5))
    assert text == ("Frozen path `Top/core:Core>regs[2].valid`\n\n"
                    "- target kind: `reference`\n- steps: `Top/core`\n"
                    "- module: `Core`\n- target: `regs`\n"
                    "- field: `[2].valid`\n")


def with_line(text: str, after: str, line: str) -> Tuple[str, int]:
    """`text` with `line` inserted after the line holding `after`, and the
    number of the new line."""
    lines = text.split("\n")
    index = next(i for i, l in enumerate(lines) if after in l) + 1
    lines.insert(index, line)
    return "\n".join(lines), index


@pytest.mark.parametrize("line,labels", [
    ("  %n = om.object @", ["Leaf", "Ext", "Gen", "User"]),
    ("  %n = om.elaborated_object @Le", ["Leaf", "Ext", "Gen", "User"]),
    ("  %n = om.unknown : !om.class.type<@", ["Leaf", "Ext", "Gen", "User"]),
    ('  %n = om.object.field %l["', ["value", "odd name"]),
    ("  %n = om.object.field %ext[", ["e"]),
    ("  %n = om.basepath_create %base @", ["core", "alu"]),
    ("  %n = om.path_create reference %b @", ["core", "alu"]),
    ("  %n = om.path_create ", ["dont_touch", "instance", "member_instance",
                                "member_reference", "reference"]),
])
def test_completion(model: Client, line: str, labels: List[str]) -> None:
    # The line does not parse: completion answers from the last version
    # that did.
    text, number = with_line(MODEL, "%u = om.unknown", line)
    model.change(URI, text, 2)
    assert model.wait_notification("textDocument/publishDiagnostics",
                                   version=2)["diagnostics"]
    result = model.at("textDocument/completion", URI, number, len(line))
    items = {item["label"]: item for item in result["items"]}
    assert sorted(items) == sorted(labels)
    if "Leaf" in items:
        assert items["Leaf"]["detail"] == LEAF_HEADER
    if "value" in items:
        assert items["value"]["detail"] == "!om.integer"
    if "e" in items:
        assert items["e"]["insertText"] == '"e"'
    if "alu" in items:
        assert items["alu"]["detail"] == "[@Core::@alu, @ALU]"


def test_generic_completion(model: Client) -> None:
    line = "  %n = om."
    text, number = with_line(MODEL, "%u = om.unknown", line)
    model.change(URI, text, 2)
    result = model.at("textDocument/completion", URI, number, len(line))
    labels = {item["label"] for item in result["items"]}
    assert {"integer.add", "object.field", "class"} <= labels


def test_outline_has_fields_and_parameters(model: Client) -> None:
    symbols = model.request("textDocument/documentSymbol",
                            {"textDocument": {"uri": URI}})
    by_name = {s["name"]: s for s in symbols}
    assert list(by_name) == ["Top", "Core", "core", "alu", "Leaf", "Ext",
                             "Gen", "User"]
    leaf = by_name["Leaf"]
    assert leaf["detail"] == LEAF_HEADER
    assert [(c["name"], c["kind"], c["detail"]) for c in leaf["children"]] == [
        ("x", 13, "!om.integer"), ("value", 8, "!om.integer"),
        ("odd name", 8, "!om.string")]
    assert [c["name"] for c in by_name["Gen"]["children"]] == ["g"]
    odd = leaf["children"][2]["selectionRange"]
    assert span({"range": odd}) == '"odd name"'


def test_inlay_hints_fold_constant_expressions(client: Client) -> None:
    text = """\
om.class @K() -> (n: !om.integer, s: !om.string) {
  %a = om.constant #om.integer<3 : si64> : !om.integer
  %b = om.integer.shl %a, %a : !om.integer
  %c = om.integer.add %b, %a : !om.integer
  %x = om.constant "x" : !om.string
  %s = om.string.concat %x, %x : !om.string
  om.class.fields %c, %s : !om.integer, !om.string
}
"""
    client.open(URI, text)
    hints = client.request("textDocument/inlayHint", {
        "textDocument": {"uri": URI},
        "range": {"start": {"line": 0, "character": 0},
                  "end": {"line": 9, "character": 0}}})
    assert [(h["position"]["line"], h["label"]) for h in hints] == [
        (2, "= 24"), (3, "= 27"), (5, '= "xx"')]


def test_chunks_are_analysed_apart(client: Client) -> None:
    text = MODEL + "// -----\nom.class @Bad() -> (x: !om.integer) {\n}\n"
    client.open(URI, text)
    diagnostics = client.wait_notification(
        "textDocument/publishDiagnostics")["diagnostics"]
    # MODEL ends with a newline: the marker takes its last, empty line.
    assert [d["range"]["start"]["line"] for d in diagnostics] == [len(LINES)]
    assert LEAF_HEADER in hover(client, pos("@Leaf(", 1))


# Evaluation in the background.

FAILING = """\
om.class @Leaf(%x: !om.integer) -> (y: !om.integer) {
  %f = om.constant false
  om.property_assert %f, "leaf is bad" : i1
  om.class.fields %x : !om.integer
}
om.class @Top() -> (l: !om.class.type<@Leaf>) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %l = om.object @Leaf(%c) : (!om.integer) -> !om.class.type<@Leaf>
  om.class.fields %l : !om.class.type<@Leaf>
}
"""

# An object that holds another of its class without end: past the depth
# limit.
ENDLESS = """\
om.class @R() -> (r: !om.class.type<@R>) {
  %r = om.object @R() : () -> !om.class.type<@R>
  om.class.fields %r : !om.class.type<@R>
}
"""


def slow_model(levels: int) -> str:
    """Each class holds two objects of the next one: 2**levels objects."""
    classes = []
    for i in range(levels):
        n = f"!om.class.type<@L{i + 1}>"
        classes.append(
            f"om.class @L{i}() -> (a: {n}, b: {n}) {{\n"
            f"  %a = om.object @L{i + 1}() : () -> {n}\n"
            f"  %b = om.object @L{i + 1}() : () -> {n}\n"
            f"  om.class.fields %a, %b : {n}, {n}\n}}")
    classes.append(f"om.class @L{levels}() {{\n  om.class.fields\n}}")
    return "\n".join(classes) + "\n"


def evaluation_diagnostics(client: Client, version: int,
                           timeout: float = 20) -> List[Dict[str, Any]]:
    """The diagnostics published after the parser's for `version`."""
    first = client.wait_notification("textDocument/publishDiagnostics",
                                     version=version, timeout=timeout)
    assert all(d["category"] != "Evaluation" for d in first["diagnostics"])
    return client.wait_notification("textDocument/publishDiagnostics",
                                    version=version,
                                    timeout=timeout)["diagnostics"]


def test_failed_assertions_become_diagnostics(client: Client) -> None:
    client.open(URI, FAILING)
    diagnostics = evaluation_diagnostics(client, 1)
    assert [(d["range"]["start"]["line"], d["message"], d["source"])
            for d in diagnostics] == [
        (2, "Leaf: assertion failed: leaf is bad", "om-eval"),
        (2, "Top.l: assertion failed: leaf is bad\n"
            "note: in object Top.l of class Leaf (line 8)", "om-eval")]
    note = diagnostics[1]["relatedInformation"][0]
    assert note["location"]["range"]["start"]["line"] == 7
    assert note["message"] == "in object Top.l of class Leaf"


# A value that needs itself, without an object in between.
CYCLE = """\
om.class @C() -> (n: !om.integer) {
  %a = om.integer.add %b, %b : !om.integer
  %b = om.integer.add %a, %a : !om.integer
  om.class.fields %a : !om.integer
}
"""


def test_cycles_and_limits_become_diagnostics(client: Client) -> None:
    client.open(URI, CYCLE)
    [diagnostic] = evaluation_diagnostics(client, 1)
    assert (diagnostic["range"]["start"]["line"], diagnostic["message"]) == (
        2, "C: evaluation cycle: the value depends on itself: "
           "om.integer.add -> field n -> om.integer.add")
    client.change(URI, ENDLESS, 2)
    [diagnostic] = evaluation_diagnostics(client, 2)
    assert "instantiation depth exceeds the limit of 10000" in \
        diagnostic["message"]
    # Ten thousand enclosing objects, each made by the same operation: one
    # note with how many.
    assert "9999 objects above it" in diagnostic["message"].split("\n")[-1]
    assert len(diagnostic["relatedInformation"]) <= 11


def test_evaluation_is_cancelled_and_never_blocks(client: Client) -> None:
    # Left to run, this evaluation takes seconds and ends at the size
    # limit.
    client.open(URI, slow_model(24))
    client.wait_notification("textDocument/publishDiagnostics", version=1)
    time.sleep(0.2)
    started = time.monotonic()
    assert "om.class @L0()" in hover(client, (0, 10))
    assert time.monotonic() - started < 1
    started = time.monotonic()
    client.change(URI, FAILING, 2)
    diagnostics = evaluation_diagnostics(client, 2)
    assert time.monotonic() - started < 2
    assert len(diagnostics) == 2
    # Nothing of the first version arrives later.
    time.sleep(0.3)
    assert client.notifications.empty()


@pytest.mark.parametrize("args,options", [
    (["--evaluate=false"], {}),
    ([], {"evaluate": False}),
    ([], {"om": {"evaluate": False}}),
])
def test_evaluation_can_be_turned_off(args, options) -> None:
    client = start(args, options)
    client.open(URI, FAILING)
    client.wait_notification("textDocument/publishDiagnostics", version=1)
    time.sleep(0.5)
    assert client.notifications.empty()
    assert client.close() == 0


def test_setting_turns_evaluation_off_and_on(client: Client) -> None:
    client.open(URI, FAILING)
    assert len(evaluation_diagnostics(client, 1)) == 2
    client.notify("workspace/didChangeConfiguration",
                  {"settings": {"evaluate": False}})
    assert client.wait_notification("textDocument/publishDiagnostics",
                                    version=1)["diagnostics"] == []
    client.notify("workspace/didChangeConfiguration",
                  {"settings": {"evaluate": True}})
    assert len(client.wait_notification("textDocument/publishDiagnostics",
                                        version=1)["diagnostics"]) == 2


def test_example_is_clean_and_answers(client: Client) -> None:
    path = os.path.join(SRC_ROOT, "examples", "soc.mlir")
    with open(path) as f:
        text = f.read()
    client.open("file://" + os.path.abspath(path), text)
    published = client.wait_notification("textDocument/publishDiagnostics")
    assert published["diagnostics"] == []
    # Evaluating the example finds nothing to report.
    time.sleep(0.3)
    assert client.notifications.empty()


@pytest.mark.skipif(shutil.which("nvim") is None,
                    reason="needs Debian's neovim (install-deps.sh editor)")
def test_neovim_hover_and_definition(tmp_path) -> None:
    """A real editor: Neovim's built-in client, headless, on the example."""
    out = tmp_path / "nvim.out"
    script = os.path.join(os.path.dirname(__file__),
                          "nvim_hover_definition.lua")
    env = dict(os.environ, OM_LSP_SERVER=SERVER, OM_LSP_OUT=str(out),
               HOME=str(tmp_path), XDG_STATE_HOME=str(tmp_path))
    subprocess.run(["nvim", "--headless", "--clean", "-c", "luafile " + script,
                    os.path.join(SRC_ROOT, "examples", "soc.mlir")],
                   env=env, check=True, timeout=60, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    text = out.read_text()
    assert "hover: ```mlir\nom.class @Cache(%size_kb: !om.integer" in text
    assert "A cache of `size_kb` kilobytes" in text
    assert "definition: 13:0 om.class @Cache(" in text
