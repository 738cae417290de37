"""A small editor-protocol client over a kesl-lsp process, for the protocol tests and the
benchmark: framed messages, requests with ids, notifications collected as they come."""
import json
import os
import select
import subprocess
import time


def path_uri(path):
    return "file://" + os.path.abspath(path)


class LspClient:
    def __init__(self, server, cwd=None, args=()):
        self.process = subprocess.Popen([server, *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
        self.next_id = 1
        self.pending = b""
        self.notifications = []

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def _read_some(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no message from the server in time")
        ready, _, _ = select.select([self.process.stdout], [], [], left)
        if not ready:
            raise TimeoutError("no message from the server in time")
        chunk = os.read(self.process.stdout.fileno(), 1 << 16)
        if not chunk:
            raise EOFError("the server closed its output")
        self.pending += chunk

    def read_message(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            head_end = self.pending.find(b"\r\n\r\n")
            if head_end >= 0:
                length = None
                for line in self.pending[:head_end].split(b"\r\n"):
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        length = int(value)
                if length is None:
                    raise ValueError("a frame without Content-Length")
                end = head_end + 4 + length
                if len(self.pending) >= end:
                    body = self.pending[head_end + 4:end]
                    self.pending = self.pending[end:]
                    return json.loads(body)
            self._read_some(deadline)

    def request(self, method, params=None, timeout=10.0):
        request_id = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.response_to(request_id, timeout)

    def response_to(self, request_id, timeout=10.0):
        while True:
            message = self.read_message(timeout)
            if "method" in message and "id" not in message:
                self.notifications.append(message)
            elif message.get("id") == request_id:
                return message

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics_for(self, uri, timeout=10.0):
        """The next publishDiagnostics for `uri` (collected earlier or still to come)."""
        deadline = time.monotonic() + timeout
        while True:
            for i, n in enumerate(self.notifications):
                if n.get("method") == "textDocument/publishDiagnostics" and n["params"]["uri"] == uri:
                    del self.notifications[i]
                    return n["params"]["diagnostics"]
            self.notifications.append(self.read_message(max(0.01, deadline - time.monotonic())))

    def initialize(self, root):
        return self.request("initialize", {"processId": None, "rootUri": path_uri(root),
                                           "capabilities": {}})

    def open(self, path, text=None):
        if text is None:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": path_uri(path), "languageId": "kesl", "version": 1, "text": text}})

    def change(self, path, text, version=2):
        self.notify("textDocument/didChange", {
            "textDocument": {"uri": path_uri(path), "version": version},
            "contentChanges": [{"text": text}]})

    def close(self, timeout=10.0):
        """shutdown and exit; returns the exit status."""
        try:
            self.request("shutdown", timeout=timeout)
            self.notify("exit", None)
        except (BrokenPipeError, EOFError, TimeoutError):
            pass
        try:
            return self.process.wait(timeout=timeout)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
