"""Objects and models may be dropped in any order. Also run under the
sanitizer build, where a use after free is fatal."""

import gc
import threading
import time

import tessark_om
from conftest import CYCLE, VALUES, VALUES_PARAMS


def read_everything(obj, seen):
    """Reads every field, recursively, with each kind of access."""
    if id(obj) in seen:
        return
    seen.add(id(obj))
    repr(obj), obj.class_name, dir(obj)
    for name, value in obj.fields.items():
        assert obj[name] == value
        stack = [value]
        while stack:
            item = stack.pop()
            if isinstance(item, list):
                stack.extend(item)
            elif isinstance(item, tessark_om.Object):
                read_everything(item, seen)
            elif item is not None:
                str(item), repr(item), hash(item)
                if isinstance(item, (tessark_om.Path, tessark_om.BasePath)):
                    item.kind, item.steps, item.frozen


def test_values_outlive_their_model(soc_path):
    model = tessark_om.parse(VALUES)
    values = model.instantiate("Values", **VALUES_PARAMS)
    chip = tessark_om.load(soc_path).instantiate("Chip")
    pair = tessark_om.parse(CYCLE).instantiate("Pair")
    expected = [values.to_json(), chip.to_json(), pair.to_json()]
    del model
    gc.collect()
    for obj in (values, chip, pair):
        read_everything(obj, set())
    assert [values.to_json(), chip.to_json(), pair.to_json()] == expected
    assert values.to_dot() and pair.a.peer.peer is pair.a


def test_a_reached_object_keeps_its_evaluation(soc_path):
    l1 = tessark_om.load(soc_path).instantiate("Chip").cpu0.l1
    node = tessark_om.parse(CYCLE).instantiate("Pair").a
    gc.collect()
    assert l1.size_bytes == 32768 and l1.to_json()
    assert node.peer.peer is node and node.peer.name == "b"
    del node
    gc.collect()


def test_model_outlives_its_values(soc_path):
    model = tessark_om.load(soc_path)
    for _ in range(3):
        chip = model.instantiate("Chip")
        cpu = chip.cpu0
        del chip
        assert cpu.l1.size_bytes == 32768
        del cpu
        gc.collect()
    assert model.instantiate("Chip").l1_total == 65536


def test_threads_share_a_model(soc_path):
    model = tessark_om.load(soc_path)
    expected = model.instantiate("Chip").to_json()
    results, errors = [], []

    def work():
        try:
            for _ in range(20):
                results.append(model.instantiate("Chip").to_json())
                try:
                    model.instantiate("CPU", "x", 0, alu="instance Nowhere b")
                except ValueError:
                    pass
        except Exception as error:  # reported below
            errors.append(error)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    assert results == [expected] * 80


def chain(n):
    """A hierarchy n objects deep."""
    parts = [
        f"om.class @C{i}() -> (next: !om.class.type<@C{i + 1}>) {{\n"
        f"  %o = om.object @C{i + 1}() : () -> !om.class.type<@C{i + 1}>\n"
        f"  om.class.fields %o : !om.class.type<@C{i + 1}>\n}}"
        for i in range(n)
    ]
    parts.append(f"om.class @C{n}() -> () {{\n  om.class.fields\n}}")
    return "\n".join(parts)


def test_parsing_releases_the_gil():
    text = chain(20000)
    done = threading.Event()
    timing = {}

    def work():
        try:
            start = time.perf_counter()
            model = tessark_om.parse(text)
            model.max_depth = 30000
            model.instantiate("C0")
            timing["busy"] = time.perf_counter() - start
        finally:
            done.set()

    worker = threading.Thread(target=work)
    last, longest = time.perf_counter(), 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    worker.join()
    # With the GIL held, this thread would stall for the whole call.
    assert longest < timing["busy"] / 2, (longest, timing["busy"])


def test_parse_copies_a_buffer_another_thread_resizes():
    model = CYCLE.encode()
    # Larger than the allocator's mmap threshold: a resize may unmap it.
    data = bytearray(model + b"//" + b"x" * (1 << 20) + b"\n")
    stop = threading.Event()

    def resize():
        while not stop.is_set():
            data.extend(b"// pad\n" * 4096)
            del data[len(model):]
            data.extend(b"//" + b"y" * (1 << 20) + b"\n")

    thread = threading.Thread(target=resize)
    thread.start()
    try:
        for _ in range(50):
            assert "Pair" in tessark_om.parse(data).classes
    finally:
        stop.set()
        thread.join()
