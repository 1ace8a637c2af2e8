"""Fixtures of the language server's tests: a started server and a client."""

import os
from typing import Iterator, List

import pytest

from lspclient import Client

TOOLS_DIR = os.environ.get(
    "OM_TOOLS_DIR",
    os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
SERVER = os.path.join(TOOLS_DIR, "om-lsp-server")
SRC_ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def start(args: List[str], options: dict) -> Client:
    client = Client(SERVER, args)
    client.initialize(options)
    return client


@pytest.fixture
def client() -> Iterator[Client]:
    """A server with its default options; it must exit cleanly."""
    c = start([], {})
    yield c
    assert c.close() == 0
