#!/usr/bin/env python3
"""Validates JSON documents against the schemas in docs/schema/.

    check_json.py evaluation|classes|params|diff|sweep FILE [--split]
    check_json.py class SCHEMA FILE [--split]

The second form validates against the schema of one class that om-eval
--schema writes. With --split, FILE holds several documents separated by
`// -----` lines, as om-eval writes them with --split-input-file, and SCHEMA
one schema per chunk. Exits 1 after printing the first fault of each invalid
document.
"""

import json
import os
import sys
import threading
import urllib.parse

import jsonschema

SCHEMA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                          "..", "docs", "schema")
SPLIT_MARKER = "// -----"


def load_schema(kind):
    with open(os.path.join(SCHEMA_DIR, kind + ".schema.json")) as file:
        return json.load(file)


def documents(text, split):
    if not split:
        return [text]
    chunks, current = [], []
    for line in text.splitlines(keepends=True):
        if line.rstrip("\n") == SPLIT_MARKER:
            chunks.append("".join(current))
            current = []
        else:
            current.append(line)
    chunks.append("".join(current))
    return [chunk for chunk in chunks if chunk.strip()]


# Documents nested deeper than this are validated one value at a time.
MAX_DIRECT_DEPTH = 64


def shallow(schema, root_ref):
    """`schema` with every nested `{"$ref": root_ref}` accepting anything."""
    if isinstance(schema, dict):
        if schema == {"$ref": root_ref}:
            return True
        return {key: shallow(value, root_ref) for key, value in schema.items()}
    if isinstance(schema, list):
        return [shallow(value, root_ref) for value in schema]
    return schema


def nested_values(value):
    """The values directly inside `value`: list elements and field values."""
    if isinstance(value, list):
        return value
    if isinstance(value, dict) and isinstance(value.get("fields"), dict):
        return list(value["fields"].values())
    return []


def hollow(value):
    """`value` with the values inside it replaced by 0, which keeps the
    validator's messages (which quote the value) short."""
    if isinstance(value, list):
        return [0] * len(value)
    if isinstance(value, dict) and isinstance(value.get("fields"), dict):
        return dict(value, fields=dict.fromkeys(value["fields"], 0))
    return value


def depth(value):
    stack, deepest = [(value, 1)], 0
    while stack:
        value, level = stack.pop()
        deepest = max(deepest, level)
        stack.extend((inner, level + 1) for inner in nested_values(value))
    return deepest


def fault(validator, value):
    error = jsonschema.exceptions.best_match(validator.iter_errors(value))
    if error is None:
        return None
    where = "/".join(str(part) for part in error.absolute_path)
    return f"at /{where}: {error.message}"


def faults(kind, text, split=False):
    """The faults of the documents of `text`, one message per invalid one.

    The validator recurses once per level of nesting, which is too slow for
    deep documents; they are validated one value at a time against the
    schema whose nested values accept anything, which for these schemas
    checks the same."""
    if kind == "sweep":
        return sweep_faults(text)
    schema = load_schema(kind)
    validator = jsonschema.Draft202012Validator(schema)
    result = []
    for i, document in enumerate(documents(text, split)):
        try:
            value = json.loads(document)
        except ValueError as error:
            result.append(f"document {i}: not JSON: {error}")
            continue
        if kind != "evaluation" or depth(value) <= MAX_DIRECT_DEPTH:
            problem = fault(validator, value)
        else:
            local = jsonschema.Draft202012Validator(
                shallow(schema, schema["$ref"]))
            problem, stack = None, [value]
            while stack and problem is None:
                node = stack.pop()
                problem = fault(local, hollow(node))
                stack.extend(nested_values(node))
        if problem is not None:
            result.append(f"document {i}: {problem}")
    return result


def chunks(text, split):
    """The chunks of `text` (one without `split`), empty ones kept, so that
    the chunks of om-eval's outputs for one input line up."""
    if not split:
        return [text]
    result, current = [], []
    for line in text.splitlines(keepends=True):
        if line.rstrip("\n") == SPLIT_MARKER:
            result.append("".join(current))
            current = []
        else:
            current.append(line)
    result.append("".join(current))
    return result


MAX_CHECKED_SCHEMA_BYTES = 1 << 20


def schema_faults(text, split=False):
    """The faults of the schemas of `text` against draft 2020-12's
    meta-schema. The check takes about a millisecond per class: schemas of
    models with many classes are left out."""
    result = []
    for i, schema in enumerate(chunks(text, split)):
        if not schema.strip() or len(schema) > MAX_CHECKED_SCHEMA_BYTES:
            continue
        try:
            jsonschema.Draft202012Validator.check_schema(json.loads(schema))
        except ValueError as error:
            result.append(f"schema {i}: not JSON: {error}")
        except jsonschema.exceptions.SchemaError as error:
            result.append(f"schema {i}: {error.message}")
    return result


# The validator takes about 0.1 ms per object: larger documents, the limits'
# stress tests, are left to the schema of every evaluation.
MAX_CLASS_CHECKED_BYTES = 1 << 20


def class_faults(schema_text, text, split=False):
    """The faults of the documents of `text` against the class schemas of
    `schema_text`, chunk by chunk."""
    result = []
    schemas = chunks(schema_text, split)
    values = chunks(text, split)
    # One schema serves every document.
    if len(schemas) == 1:
        schemas *= len(values)
    if len(schemas) != len(values):
        return [f"{len(values)} chunks but {len(schemas)} schemas"]
    for i, (schema, document) in enumerate(zip(schemas, values)):
        if (not document.strip() or not schema.strip()
                or len(document) > MAX_CLASS_CHECKED_BYTES):
            continue
        try:
            schema = json.loads(schema)
            value = json.loads(document)
        except ValueError as error:
            result.append(f"document {i} or its schema: not JSON: {error}")
            continue
        if depth(value) <= MAX_DIRECT_DEPTH:
            problem = fault(jsonschema.Draft202012Validator(schema), value)
        else:
            problem = deep_class_fault(schema, value)
        if problem is not None:
            result.append(f"document {i}: {problem}")
    return result


def pointer_target(schema, ref):
    """The definition that the local reference `ref` names, or None."""
    if not ref.startswith("#/$defs/"):
        return None
    token = urllib.parse.unquote(ref[len("#/$defs/"):])
    return schema["$defs"].get(token.replace("~1", "/").replace("~0", "~"))


def class_of(definition):
    """The class name a class definition fixes, or None."""
    if not isinstance(definition, dict):
        return None
    return definition.get("properties", {}).get("class", {}).get("const")


def shallow_objects(schema, node):
    """`node` of `schema` with every reference to a class definition (or to
    the generic object) checking only the class name: the objects inside a
    value are checked as values of their own."""
    if isinstance(node, list):
        return [shallow_objects(schema, item) for item in node]
    if not isinstance(node, dict):
        return node
    if set(node) == {"$ref"} and isinstance(node["$ref"], str):
        target = pointer_target(schema, node["$ref"])
        name = class_of(target)
        if name is not None:
            return {"type": "object", "properties": {"class": {"const": name}},
                    "required": ["class", "fields"]}
        if target is not None and "fields" in target.get("properties", {}):
            return {"type": "object", "required": ["class", "fields"]}
    return {key: shallow_objects(schema, value)
            for key, value in node.items()}


def objects_inside(value):
    """The objects directly inside `value` (through lists, not objects)."""
    result, stack = [], list(nested_values(value))
    while stack:
        item = stack.pop()
        if isinstance(item, dict) and "class" in item:
            result.append(item)
        elif isinstance(item, list):
            stack.extend(item)
    return result


def hollow_objects(value):
    """`value` with the fields of the objects inside it emptied."""
    if isinstance(value, list):
        return [hollow_objects(item) for item in value]
    if isinstance(value, dict) and "class" in value:
        return dict(value, fields={})
    return value


def deep_class_fault(schema, value):
    """The first fault of a deep document: each object against its class's
    definition, whose objects inside are checked by class alone."""
    defs = {name: shallow_objects(schema, definition)
            for name, definition in schema["$defs"].items()}
    by_class = {class_of(d): name for name, d in schema["$defs"].items()}
    generic = next((name for name, d in schema["$defs"].items()
                    if class_of(d) is None
                    and "fields" in d.get("properties", {})), None)
    # One validator: each object is checked against its definition, whose
    # references resolve in the whole schema.
    root = jsonschema.Draft202012Validator(dict(schema, **{"$defs": defs}))
    stack = [(value, pointer_target(schema, schema["$ref"]) and
              by_class.get(class_of(pointer_target(schema, schema["$ref"]))))]
    while stack:
        node, name = stack.pop()
        shallow = node
        if isinstance(node, dict) and isinstance(node.get("fields"), dict):
            shallow = dict(node, fields={key: hollow_objects(item)
                                         for key, item in
                                         node["fields"].items()})
        problem = fault(root.evolve(schema=defs[name]), shallow)
        if problem is not None:
            return problem
        for inner in objects_inside(node):
            inner_name = by_class.get(inner.get("class"), generic)
            if inner_name is not None:
                stack.append((inner, inner_name))
    return None


def sweep_faults(text):
    """The faults of om-eval --sweep's lines: each against the line schema,
    its value against the evaluation schema."""
    validator = jsonschema.Draft202012Validator(load_schema("sweep"))
    result = []
    for i, line in enumerate(text.splitlines()):
        try:
            document = json.loads(line)
        except ValueError as error:
            result.append(f"line {i + 1}: not JSON: {error}")
            continue
        problem = fault(validator, document)
        if problem is None and "value" in document:
            inner = faults("evaluation", json.dumps(document["value"]))
            problem = inner[0] if inner else None
        if problem is not None:
            result.append(f"line {i + 1}: {problem}")
    return result


def run_deep(function, *args):
    """Runs `function` where deep documents fit: the validator recurses once
    per level of nesting."""
    sys.setrecursionlimit(1_000_000)
    threading.stack_size(1 << 30)
    result = []
    thread = threading.Thread(target=lambda: result.append(function(*args)))
    thread.start()
    thread.join()
    if not result:
        raise RuntimeError("the validation failed")
    return result[0]


def main(argv):
    if len(argv) >= 4 and argv[1] == "class":
        with open(argv[2], encoding="utf-8") as file:
            schema = file.read()
        with open(argv[3], encoding="utf-8") as file:
            text = file.read()
        problems = run_deep(class_faults, schema, text, "--split" in argv[4:])
        for problem in problems:
            print(f"{argv[3]}: {problem}", file=sys.stderr)
        return 1 if problems else 0
    if len(argv) < 3 or argv[1] not in ("evaluation", "classes", "params", "diff", "sweep"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8") as file:
        text = file.read()
    problems = run_deep(faults, argv[1], text, "--split" in argv[3:])
    for problem in problems:
        print(f"{argv[2]}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
