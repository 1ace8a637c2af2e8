"""Fixtures of the HTML page tests: pages written by om-eval and a headless
Chromium driven by Selenium.

Run by ctest (`make test`); by hand:

    OM_TOOLS_DIR=build/bin python3 -m pytest test/html
"""

import html
import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = HERE.parents[1]
sys.path.insert(0, str(SOURCE_DIR / "scripts"))
import chromium as headless  # noqa: E402
TOOLS_DIR = pathlib.Path(os.environ.get("OM_TOOLS_DIR") or SOURCE_DIR / "build" / "bin").resolve()
PARAMS = ["--param", "base=Top/a", "--param", "fbase=Top/a"]


def om_eval(*args):
    done = subprocess.run([str(TOOLS_DIR / "om-eval"), *map(str, args)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def model_text():
    """The test model with its long list filled in."""
    text = (HERE / "model.mlir").read_text()
    lines = ["  %%m%d = om.constant #om.integer<%d : si64> : !om.integer" % (i, 3 * i)
             for i in range(450)]
    lines.append("  %%many = om.list_create %s : !om.integer" %
                 ", ".join("%%m%d" % i for i in range(450)))
    return re.sub(r"  // MANY:[^\n]*\n", lambda _: "\n".join(lines) + "\n", text)


def deep_model(depth):
    """A chain of `depth` nested objects, D0.d.d...d.v."""
    classes = ["om.class @D%d() -> (v: !om.integer) {\n"
               "  %%c = om.constant #om.integer<1 : si64> : !om.integer\n"
               "  om.class.fields %%c : !om.integer\n}" % depth]
    for i in range(depth):
        t = "!om.class.type<@D%d>" % (i + 1)
        classes.append("om.class @D%d() -> (d: %s) {\n  %%d = om.object @D%d() : () -> %s\n"
                       "  om.class.fields %%d : %s\n}" % (i, t, i + 1, t, t))
    return "\n".join(classes) + "\n"


def with_data(page, data):
    """`page` with its embedded JSON replaced by `data`, escaped as the
    writer escapes it."""
    text = json.dumps(data, separators=(",", ":")).replace("<", "\\u003c")
    head, rest = page.split('<script type="application/json" id="om-data">', 1)
    _, tail = rest.split("</script>", 1)
    return head + '<script type="application/json" id="om-data">' + text + "</script>" + tail


@pytest.fixture(scope="session")
def pages(tmp_path_factory):
    """file:// URLs of the pages: `model` (test/html/model.mlir), `field`
    (its --field=a), `anchors`
    (the same page over hand-made JSON in the anchor form), `bench` (the
    N = 100000 bench model), `soc` (examples/soc.mlir), `tree` (111,111
    objects of bench/gen_tree.py), `deep` (a chain of 2,500 nested objects)
    and `frame` (the model's page in a sandboxed iframe)."""
    out = tmp_path_factory.mktemp("pages")
    model = out / "model.mlir"
    model.write_text(model_text())
    page = out / "model.html"
    om_eval(model, "--class=Chip", *PARAMS, "--format=html", "-o", page)
    field = out / "field.html"
    om_eval(model, "--class=Chip", *PARAMS, "--field=a", "--format=html", "-o", field)
    anchors = out / "anchors.html"
    anchors.write_text(with_data(page.read_text(), ANCHOR_DATA))
    bench_model = out / "bench.mlir"
    subprocess.run([sys.executable, str(SOURCE_DIR / "bench" / "gen.py"), "model",
                    "100000", "-o", str(bench_model)], check=True,
                   stderr=subprocess.DEVNULL)
    bench = out / "bench.html"
    om_eval(bench_model, "--class=Top", "--format=html", "-o", bench)
    # examples/soc.mlir named as a user names it, so that its locations read
    # soc.mlir:LINE:COLUMN.
    soc = out / "soc.html"
    done = subprocess.run([str(TOOLS_DIR / "om-eval"), "soc.mlir", "--class=Chip",
                           "--format=html", "-o", str(soc)],
                          cwd=SOURCE_DIR / "examples", capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    tree_model = out / "tree.mlir"
    subprocess.run([sys.executable, str(SOURCE_DIR / "bench" / "gen_tree.py"),
                    "-o", str(tree_model)], check=True)
    tree = out / "tree.html"
    om_eval(tree_model, "--class=Top", "--format=html", "-o", tree)
    deep_source = out / "deep.mlir"
    deep_source.write_text(deep_model(2500))
    deep = out / "deep.html"
    om_eval(deep_source, "--class=D0", "--format=html", "-o", deep)
    # The page in a sandboxed frame, as Object._repr_html_ shows it.
    frame = out / "frame.html"
    frame.write_text('<!DOCTYPE html><iframe sandbox="allow-scripts" width="1200" height="800" srcdoc="%s"></iframe>' %
                     html.escape(page.read_text()))
    return {name: path.as_uri() for name, path in
            (("model", page), ("field", field), ("anchors", anchors), ("bench", bench),
             ("soc", soc), ("tree", tree), ("deep", deep), ("frame", frame))}


# Shared objects and a cycle in the anchor form of the JSON output.
ANCHOR_DATA = {
    "class": "Chip",
    "fields": {
        "cores": [
            {"$anchor": "o1", "class": "Core", "fields": {"id": 0, "peer": {"$ref": "#o2"}}},
            {"$anchor": "o2", "class": "Core", "fields": {"id": 1, "peer": {"$ref": "#o1"}}},
        ],
        "boot": {"$ref": "#o2"},
    },
}


@pytest.fixture(scope="session")
def chromium():
    with headless.chromium() as driver:
        yield driver


@pytest.fixture
def browser(chromium):
    """The browser, with the console log of earlier tests drained."""
    chromium.get_log("browser")
    yield chromium
    chromium.get("about:blank")
