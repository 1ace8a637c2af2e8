#!/usr/bin/env python3
"""Prints the memory map and the caches of the example chip.

    PYTHONPATH=build/python examples/python/memory_map.py [MODEL [CLASS]]

Loads examples/soc.mlir (or MODEL), instantiates its top class Chip (or
CLASS) and prints tables computed from the evaluated fields.
"""

import os
import pathlib
import sys

import tessark_om

HERE = pathlib.Path(__file__).resolve().parent
REGION_NAMES = ["rom", "ram"]


def size_text(size):
    """A byte count in the largest binary unit that divides it."""
    for unit, shift in (("GiB", 30), ("MiB", 20), ("KiB", 10)):
        if size and size % (1 << shift) == 0:
            return f"{size >> shift} {unit}"
    return f"{size} B"


def memory_map(chip):
    print("Memory map")
    print(f"  {'region':<8} {'base':>12} {'end':>12}  size")
    end_of_last = 0
    for index, (base, size) in enumerate(chip.memory_map):
        name = (REGION_NAMES[index] if index < len(REGION_NAMES)
                else f"#{index}")
        end = base + size - 1
        gap = "" if base == end_of_last else "  (gap before)"
        print(f"  {name:<8} {base:#012x} {end:#012x}  {size_text(size)}{gap}")
        end_of_last = base + size


def caches(chip):
    cpus = [value for value in chip.fields.values()
            if isinstance(value, tessark_om.Object)
            and value.class_name == "CPU"]
    print("Caches")
    print(f"  {'core':<10} {'hart':>4} {'L1':>8} {'ways':>4}  ALU registers")
    for cpu in cpus:
        l1 = size_text(cpu.l1.size_bytes)
        print(f"  {cpu.name:<10} {cpu.hart:>4} {l1:>8} {cpu.l1.ways:>4}"
              f"  {cpu.alu}")
    total = sum(cpu.l1.size_bytes for cpu in cpus)
    assert total == chip.l1_total, "l1_total disagrees with the caches"
    print(f"  {'total':<10} {'':>4} {size_text(total):>8}")


def main(argv):
    default = os.path.relpath(HERE.parent / "soc.mlir")
    path = argv[1] if len(argv) > 1 else default
    top = argv[2] if len(argv) > 2 else "Chip"
    try:
        chip = tessark_om.load(path).instantiate(top)
    except tessark_om.Error as error:
        print(error, file=sys.stderr)
        return 1
    print(f"{chip.vendor} {chip.class_name} ({path})")
    memory_map(chip)
    caches(chip)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
