"""What the page's tests need of any browser: the page's folder served on 127.0.0.1, and a
browser with one page whose scripts can be evaluated and whose events are collected. The
browsers themselves: devtools.Chromium (the DevTools protocol) and bidi.Firefox (WebDriver
BiDi). Standard library only."""
import contextlib
import functools
import http.server
import json
import threading
import time


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


@contextlib.contextmanager
def served(folder):
    """The folder on an http://127.0.0.1 address of a free port."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d/" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()


class PageBrowser:
    """One headless browser with one page. A browser sets `console` ((level, text) of each
    console message) and `exceptions` (texts of uncaught errors) as they come, and offers
    open(url), evaluate(expression), click_at(x, y), press(key) for the names in KEYS and
    screen(box) (PNG bytes of a part of the page as shown), and close()."""

    # The keys the tests press, by the page's key codes (KeyboardEvent.code).
    KEYS = ("Space", "ArrowLeft", "ArrowRight", "Escape", "F11")
    WINDOW_SIZE = (1024, 900)  # CSS pixels

    def __init__(self):
        self.console = []
        self.exceptions = []

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    def wait_for(self, expression, timeout, poll=0.2):
        """Polls until the expression is true; its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(poll)

    def box(self, selector):
        """The element's box in the page's viewport: {x, y, width, height}."""
        return self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                             " return {x: r.x, y: r.y, width: r.width, height: r.height}; })()"
                             % json.dumps(selector))

    def click(self, selector):
        box = self.box(selector)
        self.click_at(box["x"] + box["width"] / 2, box["y"] + box["height"] / 2)
