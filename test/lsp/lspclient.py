"""A small JSON-RPC client that drives om-lsp-server over its stdio."""

import json
import os
import queue
import subprocess
import threading
from typing import Any, Dict, List, Optional


class Client:
    """Starts the server and exchanges LSP messages with it."""

    def __init__(self, server: str, args: Optional[List[str]] = None) -> None:
        self.proc = subprocess.Popen(
            [server] + (args or []),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self.next_id = 0
        self.replies: Dict[int, "queue.Queue[Dict[str, Any]]"] = {}
        self.notifications: "queue.Queue[Dict[str, Any]]" = queue.Queue()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self) -> None:
        out = self.proc.stdout
        assert out is not None
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    return
                line = line.strip()
                if not line:
                    break
                name, _, value = line.decode().partition(":")
                if name.lower() == "content-length":
                    length = int(value)
            assert length is not None
            message = json.loads(out.read(length))
            if "id" in message and "method" not in message:
                self._reply_queue(message["id"]).put(message)
            else:
                self.notifications.put(message)

    def _reply_queue(self, ident: int) -> "queue.Queue[Dict[str, Any]]":
        with self.lock:
            return self.replies.setdefault(ident, queue.Queue())

    def send(self, message: Dict[str, Any]) -> None:
        body = json.dumps(message).encode()
        stdin = self.proc.stdin
        assert stdin is not None
        stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        stdin.flush()

    def request(self, method: str, params: Any, timeout: float = 10) -> Any:
        """Sends a request and returns its reply's result (or raises)."""
        ident = self.request_async(method, params)
        return self.wait_reply(ident, timeout)

    def request_async(self, method: str, params: Any) -> int:
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                   "params": params})
        return self.next_id

    def wait_reply(self, ident: int, timeout: float = 10) -> Any:
        reply = self._reply_queue(ident).get(timeout=timeout)
        if "error" in reply:
            raise RuntimeError(reply["error"])
        return reply.get("result")

    def notify(self, method: str, params: Any) -> None:
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def wait_notification(self, method: str, timeout: float = 10,
                          **match: Any) -> Dict[str, Any]:
        """The next notification `method` whose params hold `match`."""
        while True:
            message = self.notifications.get(timeout=timeout)
            params = message.get("params", {})
            if message.get("method") == method and all(
                    params.get(k) == v for k, v in match.items()):
                return params

    def initialize(self, options: Optional[Dict[str, Any]] = None) -> Any:
        result = self.request("initialize", {
            "processId": os.getpid(), "rootUri": None, "capabilities": {},
            "initializationOptions": options or {}})
        self.notify("initialized", {})
        return result

    def open(self, uri: str, text: str, version: int = 1) -> None:
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "mlir", "version": version,
            "text": text}})

    def change(self, uri: str, text: str, version: int) -> None:
        self.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"text": text}]})

    def at(self, method: str, uri: str, line: int, character: int,
           **extra: Any) -> Any:
        params = {"textDocument": {"uri": uri},
                  "position": {"line": line, "character": character}}
        params.update(extra)
        return self.request(method, params)

    def close(self) -> int:
        try:
            self.request("shutdown", None)
            self.notify("exit", None)
        except (BrokenPipeError, RuntimeError):
            pass
        return self.proc.wait(timeout=10)
