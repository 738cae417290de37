"""A small client of the DevTools protocol for the page tests: starts headless Chromium on
a port the kernel chooses, opens a page and sends it commands over the page's WebSocket.

Only what the tests need: one page, commands answered in order, events collected. The
WebSocket framing (RFC 6455) is written here because Python's library has none; frames
from the browser are never masked, frames to it always are.
"""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request


class DevToolsError(Exception):
    pass


class WEBSOCKET:
    def __init__(self, url, timeout):
        match = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        if not match:
            raise DevToolsError(f"not a ws:// address: {url}")
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise DevToolsError("the browser closed the connection during the handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise DevToolsError("handshake refused: " + head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])  # a final text frame
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise DevToolsError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        """One whole message (continuation frames joined); control frames are skipped."""
        message = b""
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            opcode = first & 0x0F
            if opcode == 8:
                raise DevToolsError("the browser closed the WebSocket")
            if opcode in (9, 10):  # ping, pong
                continue
            message += payload
            if first & 0x80:
                return message.decode()


class BROWSER:
    """Headless Chromium with one page; use as a context manager."""

    def __init__(self, chromium="chromium", width=1000, height=800, timeout=60):
        self.profile = tempfile.mkdtemp(prefix="kesl-chromium-")
        command = [chromium, "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                   "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                   "--disable-gpu-sandbox", f"--window-size={width},{height}",
                   "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"]
        self.command = " ".join(command)
        # Its messages go to a file, read back when it fails: a pipe nobody reads fills up.
        self.log_path = os.path.join(self.profile, "chromium.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log)
        self.timeout = timeout
        self.next_id = 0
        self.events = []  # the events that arrived while commands were answered
        try:
            self.port = self._listening_port()
            self.socket = WEBSOCKET(self._page_address(), timeout)
        except Exception:
            self.close()
            raise

    def _listening_port(self):
        """The port Chromium chose: the DevToolsActivePort file of its profile holds it."""
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise DevToolsError(f"{self.command} ended with status {self.process.returncode}:\n"
                                    + self.messages())
            if os.path.exists(active):
                lines = open(active).read().split("\n")
                if lines and lines[0].isdigit():
                    return int(lines[0])
            time.sleep(0.05)
        raise DevToolsError(f"{self.command} wrote no DevToolsActivePort in {self.timeout} s")

    def _page_address(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=self.timeout) as r:
            targets = json.load(r)
        pages = [t for t in targets if t.get("type") == "page"]
        if not pages:
            raise DevToolsError("the browser has no page")
        return pages[0]["webSocketDebuggerUrl"]

    def command_result(self, method, **params):
        """Sends one command and returns its result; events that come first are kept in
        self.events."""
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.socket.receive())
            if "method" in reply:
                self.events.append(reply)
                continue
            if reply.get("id") != self.next_id:
                continue
            if "error" in reply:
                raise DevToolsError(f"{method}: {reply['error']}")
            return reply["result"]

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.command_result("Runtime.evaluate", expression=expression, awaitPromise=True,
                                     returnByValue=True)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def messages(self):
        """What the browser printed so far."""
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
