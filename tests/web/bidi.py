"""Headless Firefox driven through WebDriver BiDi: JSON commands and events over a WebSocket
on 127.0.0.1 (--remote-debugging-port), the WebSocket client written here on a plain socket
(RFC 6455: client frames masked, text messages, ping answered). Standard library only."""
import base64
import contextlib
import hashlib
import json
import os
import pathlib
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from page_browser import PageBrowser

FIREFOX = "firefox-esr"
START_WAIT_S = 60
# The longest a command may take to be answered; a browser that stops answering fails the
# test rather than holding it.
ANSWER_WAIT_S = 120
# The profile's preferences: sound may start without a gesture's wait, WebGL on Mesa's
# software rasteriser (which Firefox's block list would otherwise refuse), nothing fetched
# from the network (the remote agent's own test preferences already turn off updates,
# telemetry and the like).
PREFERENCES = {
    "media.autoplay.default": 0,
    "media.autoplay.block-webaudio": False,
    "webgl.force-enabled": True,
    "browser.shell.checkDefaultBrowser": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}
NO_WEBGL_PREFERENCES = {"webgl.disabled": True}
# No sound device whatever the machine has: an audio context that never starts.
NO_SOUND_PREFERENCES = {"media.cubeb.force_null_context": True}
# Headless Firefox makes its WebGL contexts with EGL only when told to (its own choice of
# GL fails without a display), here on Mesa's surfaceless software rasteriser.
HEADLESS_ENVIRONMENT = {"MOZ_HEADLESS": "1", "MOZ_WEBGL_FORCE_EGL": "1", "MOZ_CRASHREPORTER_DISABLE": "1"}
# WebDriver's key values of the keys the tests press.
KEY_VALUES = {"Space": " ", "ArrowLeft": "\ue012", "ArrowRight": "\ue014", "Escape": "\ue00c", "F11": "\ue03b"}
WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


class WebSocket:
    """A client's WebSocket connection that sends and receives text messages."""

    TEXT, CLOSE, PING, PONG = 0x1, 0x8, 0x9, 0xA

    def __init__(self, host, port, path, timeout):
        """`timeout`: the longest wait for a message, in seconds."""
        self.socket = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                             % (path, host, port, key)).encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self._receive_more()
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        accept = base64.b64encode(hashlib.sha1((key + WEBSOCKET_GUID).encode()).digest()).decode()
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
        if lines[0].split()[1:2] != ["101"] or headers.get("sec-websocket-accept") != accept:
            raise RuntimeError("no WebSocket at %s:%d%s: %s" % (host, port, path, lines[0]))

    def close(self):
        with contextlib.suppress(OSError):
            self._send_frame(self.CLOSE, b"")
        self.socket.close()

    def _receive_more(self):
        try:
            chunk = self.socket.recv(1 << 20)
        except socket.timeout:
            raise RuntimeError("the browser sent nothing for %g s" % self.socket.gettimeout()) from None
        if not chunk:
            raise RuntimeError("the browser closed its WebSocket")
        self.buffer += chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self._receive_more()
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def _send_frame(self, opcode, payload):
        length = len(payload)
        if length < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[k % 4] for k, b in enumerate(payload))
        self.socket.sendall(head + mask + masked)

    def send(self, text):
        self._send_frame(self.TEXT, text.encode())

    def receive(self):
        """The next text message (its fragments joined)."""
        message = b""
        while True:
            first, second = self._take(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._take(8))[0]
            mask = self._take(4) if second & 0x80 else None
            payload = self._take(length)
            if mask:
                payload = bytes(b ^ mask[k % 4] for k, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == self.PING:
                self._send_frame(self.PONG, payload)
            elif opcode == self.CLOSE:
                raise RuntimeError("the browser closed its WebSocket")
            elif opcode != self.PONG:
                message += payload
                if first & 0x80:
                    return message.decode()


def python_value(remote):
    """A BiDi serialised script value as Python: primitives, lists and dicts; other objects
    (nodes, functions, ...) as None."""
    kind, value = remote.get("type"), remote.get("value")
    if kind in ("string", "boolean"):
        return value
    if kind == "number":
        return float(value) if isinstance(value, str) else value  # "NaN", "Infinity", "-0"
    if kind == "array":
        return [python_value(item) for item in value]
    if kind == "object":
        return {key if isinstance(key, str) else python_value(key): python_value(item) for key, item in value}
    return None


class Firefox(PageBrowser):
    """One headless Firefox ESR with one page; console messages and uncaught errors are
    collected."""

    name = "firefox"

    def __init__(self, webgl=True, sound=True, env=None):
        """`sound`: False for a browser without a sound device; `env`: what to add to the
        browser's environment (a sound server's address)."""
        super().__init__()
        self.profile = tempfile.mkdtemp(prefix="vantrelline-firefox-")
        preferences = {**PREFERENCES, **({} if webgl else NO_WEBGL_PREFERENCES),
                       **({} if sound else NO_SOUND_PREFERENCES)}
        pathlib.Path(self.profile, "user.js").write_text(
            "".join("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)) for k, v in preferences.items()))
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
             "about:blank"],
            env={**os.environ, **HEADLESS_ENVIRONMENT, **(env or {})},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.websocket = None
        try:
            self.websocket = WebSocket("127.0.0.1", self._port(), "/session", ANSWER_WAIT_S)
            self.call("session.new", capabilities={})
            self.call("session.subscribe", events=["log.entryAdded"])
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            width, height = self.WINDOW_SIZE
            self.call("browsingContext.setViewport", context=self.context,
                      viewport={"width": width, "height": height})
        except Exception:
            self.close()
            raise

    def _port(self):
        """The port the browser's WebDriver BiDi server listens on, which it writes into the
        profile once it listens."""
        server_file = pathlib.Path(self.profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + START_WAIT_S
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("%s ended with %d before it listened" % (FIREFOX, self.process.returncode))
            with contextlib.suppress(OSError, ValueError, KeyError):
                return json.loads(server_file.read_text())["ws_port"]
            time.sleep(0.1)
        raise RuntimeError("%s did not start its WebDriver BiDi server in %d s" % (FIREFOX, START_WAIT_S))

    def close(self):
        if self.websocket:
            with contextlib.suppress(Exception):
                self.call("browser.close")
            self.websocket.close()
        with contextlib.suppress(Exception):
            self.process.wait(timeout=10)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _note_event(self, message):
        if message.get("method") != "log.entryAdded":
            return
        entry = message["params"]
        if entry.get("type") == "javascript":
            self.exceptions.append(entry.get("text", ""))
        else:
            self.console.append((entry.get("level"), entry.get("text", "")))

    def call(self, method, **params):
        self.next_id += 1
        self.websocket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            answer = json.loads(self.websocket.receive())
            if answer.get("id") == self.next_id:
                if answer.get("type") == "error":
                    raise RuntimeError("%s: %s: %s" % (method, answer.get("error"), answer.get("message")))
                return answer.get("result", {})
            self._note_event(answer)

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=expression, target={"context": self.context},
                           awaitPromise=True, resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return python_value(result["result"])

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="none")

    def _perform(self, *sources):
        self.call("input.performActions", context=self.context, actions=list(sources))

    def click_at(self, x, y):
        self._perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def press(self, name):
        value = KEY_VALUES[name]
        self._perform({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]})

    def screen(self, box):
        clip = {"type": "box", **box}
        return base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context, clip=clip)["data"])
