#!/usr/bin/env python3
"""Validates JSON documents against the schemas in docs/schema/.

    check_json.py evaluation|classes|params|diff|sweep FILE [--split]

With --split, FILE holds several documents separated by `// -----` lines, as
om-eval writes them with --split-input-file. Exits 1 after printing the first
fault of each invalid document.
"""

import json
import os
import sys
import threading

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
