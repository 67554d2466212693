"""Headless Chromium, driven through the DevTools protocol, with the standard library only.

``Browser(work)`` starts Debian's ``chromium`` headless with a profile of its own in ``work``,
every proxy pointing at a port nobody listens on (so a request that leaves the machine fails)
and no background traffic, and connects to its page over the DevTools websocket. Then:

- ``open(url)`` loads a page and waits for its load event; ``requests`` lists every URL the page
  asked for since (the Network domain's ``requestWillBeSent``);
- ``evaluate(expression)`` gives the value of a JavaScript expression in the page (DevTools runs
  it, so a page whose policy forbids scripts can still be looked at);
- ``screenshot(path)`` and ``print_pdf(path)`` write a PNG of the viewport and an A4 print of the
  page (with its ``@media print`` rules);
- ``set_viewport(width, height)`` resizes the viewport and ``emulate_media(media)`` lays the page
  out for ``"print"`` or ``"screen"`` (``""``: as it is), to measure it at other sizes.

``BrowserUnavailable`` says why Chromium could not be started or reached; a test skips on it.
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse

DEAD_PROXY = "http://127.0.0.1:9"  # the discard port: nothing listens there


class BrowserUnavailable(Exception):
    pass


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class WebSocket:
    """A client websocket (RFC 6455): text messages, masked as a client's must be."""

    def __init__(self, url, timeout=30):
        parts = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        path = parts.path + ("?" + parts.query if parts.query else "")
        request = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n" % (path, parts.hostname, parts.port, key))
        self.sock.sendall(request.encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise BrowserUnavailable("the DevTools websocket closed during the handshake")
            answer += chunk
        head, _, self.pending = answer.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise BrowserUnavailable("DevTools refused the websocket: %r" % head[:200])

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise BrowserUnavailable("the DevTools websocket closed")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def _send_frame(self, opcode, payload):
        header = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack("!H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack("!Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode("utf-8"))

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode = first & 0x0F
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            mask = self._read(4) if second & 0x80 else None
            payload = self._read(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x8:
                raise BrowserUnavailable("DevTools closed the websocket")
            if opcode == 0x9:
                self._send_frame(0xA, payload)
                continue
            if opcode == 0xA:
                continue
            message += payload
            if first & 0x80:
                return message.decode("utf-8")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Browser:
    def __init__(self, work, width=1366, height=768, log=print):
        self.work = work
        self.width = width
        self.height = height
        self.log = log
        self.process = None
        self.socket = None
        self.next_id = 0
        self.events = []
        self.requests = []

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, timeout=60):
        program = chromium_path()
        if program is None:
            raise BrowserUnavailable("chromium is not installed (Debian package chromium)")
        profile = tempfile.mkdtemp(prefix="chromium-", dir=self.work)
        args = [program, "--headless", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--disable-default-apps", "--metrics-recording-only", "--mute-audio",
                "--hide-scrollbars", "--proxy-server=" + DEAD_PROXY,
                "--proxy-bypass-list=<-loopback>", "--user-data-dir=" + profile,
                "--remote-debugging-port=0", "--remote-allow-origins=*",
                "--window-size=%d,%d" % (self.width, self.height), "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "config"),
                   XDG_CACHE_HOME=os.path.join(profile, "cache"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.stderr_path = os.path.join(self.work, "chromium.log")
        self.stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr, env=env,
                                        start_new_session=True)
        active = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise BrowserUnavailable("chromium ended at start (status %s): %s" %
                                         (self.process.returncode, self._log_tail()))
            try:
                with open(active) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[0].isdigit() and lines[1]:
                    port = int(lines[0])
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                self.stop()
                raise BrowserUnavailable("chromium gave no DevTools port within %ds: %s" %
                                         (timeout, self._log_tail()))
            time.sleep(0.1)
        self.port = port
        target = self._page_target(port, deadline)
        self.socket = WebSocket(target)
        self.call("Network.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": 1,
                   "mobile": False})

    def _log_tail(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read()[-600:].decode("utf-8", "replace")
        except OSError:
            return ""

    def _page_target(self, port, deadline):
        """The page's websocket, asked over plain HTTP from the DevTools port."""
        while True:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                    # DevTools builds the page's websocket address from the Host header.
                    s.sendall(b"GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                              b"Connection: close\r\n\r\n" % port)
                    answer = b""
                    while b"\r\n\r\n" not in answer:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        answer += chunk
                    head, _, body = answer.partition(b"\r\n\r\n")
                    # The server keeps the connection open: read exactly the body it announces.
                    length = 0
                    for line in head.split(b"\r\n")[1:]:
                        name, _, value = line.partition(b":")
                        if name.strip().lower() == b"content-length":
                            length = int(value.strip())
                    while len(body) < length:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        body += chunk
                for target in json.loads(body.decode("utf-8")):
                    if target.get("type") == "page" and "webSocketDebuggerUrl" in target:
                        return target["webSocketDebuggerUrl"]
            except (OSError, ValueError):
                pass
            if time.monotonic() > deadline:
                raise BrowserUnavailable("chromium's DevTools listed no page")
            time.sleep(0.2)

    def _dispatch(self, message):
        if message.get("method") == "Network.requestWillBeSent":
            self.requests.append(message["params"]["request"]["url"])
        if "method" in message:
            self.events.append(message)

    def call(self, method, params=None, timeout=120):
        self.next_id += 1
        ident = self.next_id
        self.socket.sock.settimeout(timeout)
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        while True:
            message = json.loads(self.socket.receive())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._dispatch(message)

    def wait_event(self, method, timeout=60):
        for event in self.events:
            if event["method"] == method:
                self.events.remove(event)
                return event
        self.socket.sock.settimeout(timeout)
        while True:
            message = json.loads(self.socket.receive())
            self._dispatch(message)
            if message.get("method") == method:
                self.events.remove(message)
                return message

    def open(self, url):
        self.events.clear()
        self.requests.clear()
        result = self.call("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise RuntimeError("%s: %s" % (url, result["errorText"]))
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("in the page: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def set_viewport(self, width, height):
        self.width, self.height = width, height
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def emulate_media(self, media):
        self.call("Emulation.setEmulatedMedia", {"media": media})

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def print_pdf(self, path):
        data = self.call("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69,
                                             "printBackground": True,
                                             "preferCSSPageSize": True})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def stop(self):
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait(timeout=15)
        if getattr(self, "stderr", None):
            self.stderr.close()
            self.stderr = None
