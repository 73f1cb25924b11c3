"""Headless Chromium driven through the DevTools protocol over its pipe transport
(--remote-debugging-pipe: JSON messages separated by NUL bytes on file descriptors 3 and 4).
Standard library only."""
import base64
import contextlib
import json
import os
import shutil
import subprocess
import tempfile

from page_browser import PageBrowser

CHROMIUM_FLAGS = [
    "--headless=new", "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-quic",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-pipe", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
    "--window-size=%d,%d" % PageBrowser.WINDOW_SIZE,
]
# A browser without WebGL, as on a machine whose graphics the browser refuses.
NO_WEBGL_FLAGS = ["--disable-webgl", "--disable-3d-apis"]

# Input.dispatchKeyEvent's key and Windows key code of each key the tests press.
KEY_EVENTS = {"Space": (" ", 32), "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39),
              "Escape": ("Escape", 27), "F11": ("F11", 122)}


class Chromium(PageBrowser):
    """One headless Chromium with one page; console messages and exceptions are collected."""

    name = "chromium"

    def __init__(self, webgl=True, env=None):
        """`env`: what to add to the browser's environment."""
        super().__init__()
        self.profile = tempfile.mkdtemp(prefix="vantrelline-chromium-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and writes answers on fd 4.
        def child_fds():
            # Through descriptors above both, so neither dup2 overwrites the other's source.
            read_end, write_end = os.dup(to_browser_r) + 100, os.dup(from_browser_w) + 100
            os.dup2(to_browser_r, read_end)
            os.dup2(from_browser_w, write_end)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
        # Chromium's sandbox needs user namespaces that root in a container does not get.
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
        self.process = subprocess.Popen(
            ["chromium", *CHROMIUM_FLAGS, *sandbox, *([] if webgl else NO_WEBGL_FLAGS),
             "--user-data-dir=" + self.profile, "about:blank"],
            env={**os.environ, **(env or {})}, preexec_fn=child_fds, pass_fds=(3, 4),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.writer = os.fdopen(to_browser_w, "wb")
        self.reader = os.fdopen(from_browser_r, "rb")
        self.next_id = 0
        self.buffer = b""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Runtime", "Page", "Log"):
            self.call(domain + ".enable", session=True)

    def close(self):
        with contextlib.suppress(Exception):
            self.call("Browser.close")
        with contextlib.suppress(Exception):
            self.process.wait(timeout=10)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.writer.close()
        self.reader.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.reader.fileno(), 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _note_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.exceptions.append(details.get("exception", {}).get("description") or details.get("text", ""))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append((entry.get("level"), entry.get("text", "")))

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self.writer.write(json.dumps(message).encode() + b"\0")
        self.writer.flush()
        while True:
            answer = self._read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self._note_event(answer)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", session=True, url=url)

    def click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button="left", clickCount=1)

    def press(self, name):
        key, key_code = KEY_EVENTS[name]
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", session=True, type=kind, code=name, key=key,
                      windowsVirtualKeyCode=key_code)

    def screen(self, box):
        return base64.b64decode(self.call("Page.captureScreenshot", session=True, clip={**box, "scale": 1})["data"])

    def emulate_phone(self, width, height, scale):
        """A touch screen of width x height CSS pixels, portrait, at `scale` device pixels a
        CSS pixel, as the browser of a phone shows a page."""
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                  deviceScaleFactor=scale, mobile=True, screenOrientation={"type": "portraitPrimary", "angle": 0})
        self.call("Emulation.setTouchEmulationEnabled", session=True, enabled=True, maxTouchPoints=5)

    def tap_at(self, x, y):
        """A finger's tap: one touch down and up at (x, y) in CSS pixels."""
        self.call("Input.dispatchTouchEvent", session=True, type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])
