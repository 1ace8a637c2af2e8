#!/usr/bin/env python3
"""Turns the ```c++ blocks of a Markdown page into one C++ program.

The blocks are the body of `main`, in order; their `#include` lines go to
the top of the file. `#line` directives point compiler errors at the page.
"""

import argparse
import re
import sys


def extract(text: str, path: str) -> str:
    includes: list[str] = []
    body: list[str] = []
    block_start = None
    for number, line in enumerate(text.splitlines(), start=1):
        if block_start is None:
            if re.fullmatch(r"```c\+\+\s*", line):
                block_start = number
                body.append(f'#line {number + 1} "{path}"')
            continue
        if line.startswith("```"):
            block_start = None
            continue
        if line.startswith("#include"):
            includes.append(line)
            body.append("")
        else:
            body.append(line)
    if block_start is not None:
        sys.exit(f"{path}:{block_start}: unterminated code block")
    return "\n".join(
        [f"// Generated from {path}; do not edit.", *includes, "",
         "int main() {", *body, "  return 0;", "}", ""])


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("page")
    parser.add_argument("output")
    args = parser.parse_args()
    with open(args.page, encoding="utf-8") as page:
        program = extract(page.read(), args.page)
    with open(args.output, "w", encoding="utf-8") as output:
        output.write(program)


if __name__ == "__main__":
    main()
