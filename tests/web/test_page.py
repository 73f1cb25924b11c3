"""The page in a headless browser: its frames against the desktop player's, a real-time run
with sound and the playback keys, a data set that cannot be downloaded, a browser without
WebGL, links to a moment of the show, and (Chromium's device emulation) a phone's touch screen.

Environment (set by CTest): VANTRELLINE_BROWSER (chromium or firefox), VANTRELLINE_PLAYER (the
desktop player), VANTRELLINE_DATA_DIR, VANTRELLINE_PAGE_DIR (the built page's folder)."""
import base64
import contextlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import bidi
import devtools
import page_browser
import pulse

BROWSER = os.environ.get("VANTRELLINE_BROWSER", "chromium")
BROWSERS = {"chromium": devtools.Chromium, "firefox": bidi.Firefox}
PAGE = os.environ.get("VANTRELLINE_PAGE_DIR", "")
PLAYER = os.environ.get("VANTRELLINE_PLAYER", "")
DATA = os.environ.get("VANTRELLINE_DATA_DIR", "")

SIZE = (320, 240)
FPS = 2  # frames every 500 ms: the whole show in 400 frames
# Across the whole show: logo, title, terrain, wave grid and sparks, laboratory, greetings,
# smoke, credits.
MOMENTS = [4000, 8500, 20000, 30000, 46000, 60000, 80000, 90000, 100000, 110000, 120000, 135000, 150000,
           160000, 175000, 188000]
# What the page's frames may differ from the desktop's (the browser's GL against Mesa's
# llvmpipe, and WebAssembly's maths library against glibc's), from the measurements in
# docs/web.md with a margin: the share of pixels with a channel more than 2/255 off, and the
# lowest SSIM of a frame.
FRAME_TOLERANCES = {
    "chromium": {"max_pixels_beyond": 0.04, "min_ssim": 0.985},  # SwiftShader; measured 2.8 %, 0.9927
    "firefox": {"max_pixels_beyond": 0.01, "min_ssim": 0.998},  # llvmpipe, as the desktop; 0.44 %, 0.9999
}
BYTES_PER_MS = 176.4
QUIT_LINE = re.compile(r"^-?\d+ \d+ \d+\.\d{8}$")
PAGE_WAIT_S = 900  # loading and 400 frames in software GL on a busy machine


def rgb_of_png(png):
    """Raw 8-bit RGB of a PNG (ImageMagick)."""
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, capture_output=True,
                          check=True, timeout=60).stdout


def compare(a, b, width, height):
    """(share of pixels beyond 2/255, largest channel difference, SSIM of the luma in 8x8 blocks)."""
    beyond = 0
    largest = 0
    for k in range(0, len(a), 3):
        d = max(abs(a[k] - b[k]), abs(a[k + 1] - b[k + 1]), abs(a[k + 2] - b[k + 2]))
        largest = max(largest, d)
        beyond += d > 2
    luma = lambda p: [0.299 * p[k] + 0.587 * p[k + 1] + 0.114 * p[k + 2] for k in range(0, len(p), 3)]
    ya, yb = luma(a), luma(b)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    scores = []
    for by in range(0, height - 7, 8):
        for bx in range(0, width - 7, 8):
            xs = [ya[(by + j) * width + bx + i] for j in range(8) for i in range(8)]
            ys = [yb[(by + j) * width + bx + i] for j in range(8) for i in range(8)]
            mx, my = sum(xs) / 64, sum(ys) / 64
            vx = sum((x - mx) ** 2 for x in xs) / 63
            vy = sum((y - my) ** 2 for y in ys) / 63
            cov = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / 63
            scores.append(((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2)))
    return beyond / (width * height), largest, sum(scores) / len(scores)


def start_browser(**options):
    return BROWSERS[BROWSER](**options)


@contextlib.contextmanager
def sound_output():
    """The environment under which the browser's sound is heard: Firefox plays Web Audio only
    to a sound device (without one its audio context never starts), so a private PulseAudio
    server with a null sink; Chromium's headless output needs none."""
    if BROWSER != "firefox":
        yield {}
        return
    with pulse.PulseServer() as server:
        yield server.env()


class PageTest(unittest.TestCase):
    def open_page(self, browser, url, query):
        browser.open(url + query)
        self.assertTrue(browser.wait_for("!!window.vantrelline", 60), "the page did not load")

    def wait_for_panel(self, browser):
        self.assertTrue(browser.wait_for("!document.getElementById('start-panel').hidden", 120),
                        "no start panel")

    def wait_for_show(self, browser):
        self.assertTrue(browser.wait_for("window.vantrelline.status().timelineMs > 0", 120, poll=0.05), "no show")

    def status(self, browser):
        return browser.evaluate("window.vantrelline.status()")

    def message(self, browser):
        return browser.evaluate("document.getElementById('message').hidden ? '' :"
                                " document.getElementById('message').textContent")


class Frames(PageTest):
    def test_frames_match_the_desktop_shader_path(self):
        with tempfile.TemporaryDirectory() as folder:
            shots = []
            for ms in MOMENTS:
                shots += ["--screenshot", "%d:%s/%d.png" % (ms, folder, ms)]
            subprocess.run([PLAYER, "--data", DATA, "--renderer", "shader", "--mode", "%dx%d" % SIZE,
                            "--fps", str(FPS), *shots], check=True, timeout=PAGE_WAIT_S,
                           stdout=subprocess.DEVNULL)
            desktop = {ms: pathlib.Path(folder, "%d.png" % ms).read_bytes() for ms in MOMENTS}
        with page_browser.served(PAGE) as url, start_browser() as browser:
            self.open_page(browser, url, "?mode=%dx%d&fps=%d&screenshot=%s" % (
                *SIZE, FPS, ",".join(map(str, MOMENTS))))
            self.assertTrue(browser.wait_for("window.vantrelline.done", PAGE_WAIT_S), "the page's run did not end")
            page = browser.evaluate("window.vantrelline.screenshots")
            self.assertEqual(browser.evaluate("window.vantrelline.exitCode"), 0)
        self.assertEqual([shot["ms"] for shot in page], MOMENTS)
        tolerance = FRAME_TOLERANCES[BROWSER]
        print("\n%s\n| ms | pixels beyond 2/255 | largest difference | SSIM |\n|---|---|---|---|" % BROWSER)
        for shot in page:
            ms = shot["ms"]
            with self.subTest(ms=ms):
                self.assertIsNotNone(shot["png"], "no picture at %d ms" % ms)
                a = rgb_of_png(base64.b64decode(shot["png"].split(",", 1)[1]))
                b = rgb_of_png(desktop[ms])
                self.assertEqual(len(a), len(b))
                beyond, largest, ssim = compare(a, b, *SIZE)
                print("| %d | %.3f %% | %d | %.4f |" % (ms, 100 * beyond, largest, ssim))
                self.assertLessEqual(beyond, tolerance["max_pixels_beyond"])
                self.assertGreaterEqual(ssim, tolerance["min_ssim"])


class RealTime(PageTest):
    def screen(self, browser):
        """What the page shows of the canvas now (PNG bytes)."""
        return browser.screen(browser.box("#canvas"))

    def assert_ratio(self, status, since=None):
        """The music position over the timeline, or over their advance since `since` (which
        takes out the output's latency: the position runs that far ahead of the music heard,
        a large share of 10 s)."""
        since = since or {"musicPosition": 0, "timelineMs": 0}
        bytes_played = status["musicPosition"] - since["musicPosition"]
        ms_shown = status["timelineMs"] - since["timelineMs"]
        ratio = bytes_played / ms_shown
        print("\nmusic position / timeline: %d / %d = %.3f" % (bytes_played, ms_shown, ratio))
        self.assertAlmostEqual(ratio, BYTES_PER_MS, delta=BYTES_PER_MS * 0.01, msg=json.dumps([since, status]))

    def test_sound_keys_and_quit_over_thirty_seconds(self):
        with sound_output() as env, page_browser.served(PAGE) as url, start_browser(env=env) as browser:
            self.open_page(browser, url, "")
            self.wait_for_panel(browser)
            modes = browser.evaluate("[...document.getElementById('modes').options].map(o => o.textContent)")
            self.assertEqual(len(modes), 12)
            browser.evaluate("document.getElementById('modes').selectedIndex = 0;"
                             "document.getElementById('fullscreen').checked = false")
            browser.click("#start")
            started = time.monotonic()
            self.wait_for_show(browser)
            print("\nfrom Start to the first frame: %.1f s" % (time.monotonic() - started))
            # The timeline starts when the music is first heard and settles on the output's
            # reports within a second or two; from then on both advance at the same rate.
            time.sleep(2)
            settled = self.status(browser)
            time.sleep(10)
            self.assert_ratio(self.status(browser), since=settled)

            browser.press("Space")
            time.sleep(0.5)
            held, first = self.status(browser), self.screen(browser)
            time.sleep(1)
            self.assertEqual(self.screen(browser), first, "the picture moved while paused")
            self.assertEqual(self.status(browser), held)
            self.assertTrue(held["paused"])

            browser.press("ArrowRight")
            time.sleep(0.5)
            moved = self.status(browser)
            self.assertAlmostEqual(moved["timelineMs"] - held["timelineMs"], 5000, delta=100)
            self.assertAlmostEqual((moved["musicPosition"] - held["musicPosition"]) / BYTES_PER_MS, 5000, delta=100)
            browser.press("Space")
            time.sleep(max(0, 30 - (time.monotonic() - started)))
            self.assert_ratio(self.status(browser))

            browser.press("Escape")
            self.assertTrue(browser.wait_for("window.vantrelline.done", 60), "Escape did not end the show")
            output = browser.evaluate("document.getElementById('output').textContent").splitlines()
            self.assertTrue(any(QUIT_LINE.match(line) for line in output), output)
            self.assertTrue(any(QUIT_LINE.match(text) for level, text in browser.console), browser.console)
            errors = [text for level, text in browser.console if level == "error"]
            self.assertEqual(errors + browser.exceptions, [])


class MissingData(PageTest):
    def test_a_missing_data_package_gives_the_message(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copytree(PAGE, folder, dirs_exist_ok=True, ignore=shutil.ignore_patterns("*.data"))
            with page_browser.served(folder) as url, start_browser() as browser:
                self.open_page(browser, url, "")
                self.assertTrue(browser.wait_for("window.vantrelline.done", 60))
                message = self.message(browser)
                self.assertIn("could not be downloaded", message)
                self.assertIn("vantrelline.data", message)
                self.assertTrue(browser.evaluate("document.getElementById('start-panel').hidden"))


class NoWebGl(PageTest):
    def test_a_browser_without_webgl_gives_the_message(self):
        with page_browser.served(PAGE) as url, start_browser(webgl=False) as browser:
            self.open_page(browser, url, "")
            self.assertTrue(browser.wait_for("window.vantrelline.done", 60))
            self.assertIn("offers no WebGL 2", self.message(browser))
            self.assertEqual(browser.evaluate("window.vantrelline.exitCode"), -1)
            self.assertTrue(browser.evaluate("document.getElementById('start-panel').hidden"))
            self.assertTrue(browser.evaluate("document.getElementById('download').hidden"))


class ContextLost(PageTest):
    def test_a_lost_webgl_context_mid_show_gives_the_message_and_ends_the_show(self):
        with page_browser.served(PAGE) as url, start_browser() as browser:
            self.open_page(browser, url, "?nosound")
            self.wait_for_panel(browser)
            browser.evaluate("document.getElementById('modes').selectedIndex = 0;"
                             "document.getElementById('fullscreen').checked = false")
            browser.click("#start")
            self.wait_for_show(browser)
            browser.evaluate("document.getElementById('canvas').getContext('webgl2')"
                             ".getExtension('WEBGL_lose_context').loseContext()")
            self.assertTrue(browser.wait_for("window.vantrelline.done", 60), "the page did not end")
            self.assertIn("(context lost)", self.message(browser))
            self.assertEqual(browser.evaluate("window.vantrelline.exitCode"), 1)
            self.assertEqual(browser.exceptions, [])


class SoundBlocked(PageTest):
    """A browser whose sound never starts (Firefox without a sound device)."""

    def test_sound_that_cannot_start_gives_the_message(self):
        with page_browser.served(PAGE) as url, start_browser(sound=False) as browser:
            self.open_page(browser, url, "")
            self.wait_for_panel(browser)
            browser.evaluate("document.getElementById('modes').selectedIndex = 0;"
                             "document.getElementById('fullscreen').checked = false")
            browser.click("#start")
            self.assertTrue(browser.wait_for("window.vantrelline.done", 60), "the page did not end")
            self.assertIn("The sound cannot start (the browser blocked sound); to watch without sound, open the page "
                          "with ?nosound", self.message(browser))
            self.assertEqual(browser.evaluate("window.vantrelline.exitCode"), 3)
            self.assertEqual(browser.exceptions, [])


class Link(PageTest):
    """#t=SECONDS starts the show at that moment; the page gives the link to the moment on
    screen."""

    def start(self, browser):
        """Start in the smallest mode, with "Fullscreen" as the panel offers it (on)."""
        browser.evaluate("document.getElementById('modes').selectedIndex = 0")
        browser.click("#start")
        self.wait_for_show(browser)

    def copy_link(self, browser):
        """The link the button gives, and the note beside it."""
        browser.click("#copy-moment")
        self.assertTrue(browser.wait_for("document.getElementById('moment-note').textContent", 10))
        return browser.evaluate("[document.getElementById('moment-link').value,"
                                " document.getElementById('moment-note').textContent]")

    def test_a_link_starts_the_show_at_its_moment_and_the_moment_on_screen_gives_a_link(self):
        with page_browser.served(PAGE) as url, start_browser() as browser:
            self.open_page(browser, url, "?nosound#t=120.5")
            self.wait_for_panel(browser)
            self.assertIn("120.5 s", browser.evaluate("document.getElementById('start-moment').textContent"))
            self.start(browser)
            self.assertGreaterEqual(self.status(browser)["timelineMs"], 120500)
            self.assertLess(self.status(browser)["timelineMs"], 125000)
            # Full screen, and F11 back to the page with the button (headless Firefox refuses
            # every page full screen: there the show stays in the page).
            if BROWSER == "chromium":
                self.assertTrue(browser.wait_for("document.fullscreenElement?.id === 'screen'", 10))
                self.assertEqual(browser.box("#canvas"), browser.evaluate(
                    "({x: 0, y: 0, width: innerWidth, height: innerHeight})"))
                browser.press("F11")
                self.assertTrue(browser.wait_for("!document.fullscreenElement", 10), "F11 did not end full screen")

            browser.press("Space")
            self.assertTrue(browser.wait_for("window.vantrelline.status().paused", 10))
            browser.press("ArrowRight")  # a moment 5 s on: a link that is not the page's own
            self.assertTrue(browser.wait_for("window.vantrelline.status().timelineMs >= 125500", 10))
            link, note = self.copy_link(browser)
            held = self.status(browser)["timelineMs"]
            self.assertEqual(link, "%s?nosound#t=%g" % (url, held // 100 / 10))
            self.assertEqual(note, "Copied.")
            if BROWSER == "chromium":  # headless Firefox lets no page read the clipboard
                browser.call("Browser.grantPermissions", permissions=["clipboardReadWrite"])
                self.assertEqual(browser.evaluate("navigator.clipboard.readText()"), link)

            # Where the browser refuses the clipboard, the link waits selected in its field.
            browser.evaluate("navigator.clipboard.writeText = () => Promise.reject(new DOMException('', 'NotAllowedError'))")
            browser.evaluate("document.getElementById('moment-note').textContent = ''")
            link, note = self.copy_link(browser)
            self.assertEqual(note, "Copy the link from the field.")
            self.assertEqual(browser.evaluate("(() => { const f = document.activeElement;"
                                              " return [f.id, f.value.substring(f.selectionStart, f.selectionEnd)]; })()"),
                             ["moment-link", link])

            # The copied link, pasted into the address: the page again, starting there.
            browser.open(link)
            self.assertTrue(browser.wait_for("!document.getElementById('start-panel')?.hidden &&"
                                             " document.getElementById('start-moment').textContent.includes('%g s')"
                                             % (held // 100 / 10), 120))

    def test_a_link_to_no_moment_of_the_show_says_so_and_starts_at_the_beginning(self):
        with page_browser.served(PAGE) as url, start_browser() as browser:
            for moment in ("abc", "-5", "200.8", "1e3", ""):
                with self.subTest(moment=moment):
                    self.open_page(browser, url, "?nosound&case=%s#t=%s" % (moment, moment))
                    self.wait_for_panel(browser)
                    self.assertIn('"t=%s" is not a time of the show (0 to 200.7 seconds)' % moment,
                                  self.message(browser))
                    self.assertTrue(browser.evaluate("document.getElementById('start-moment').hidden"))
            self.start(browser)
            self.assertLess(self.status(browser)["timelineMs"], 5000)


class Phone(PageTest):
    """A phone's portrait screen of 360x740 CSS pixels, touch only (Chromium's device
    emulation)."""

    WIDTH, HEIGHT = 360, 740

    def tap(self, browser, selector, across=0.5):
        """A tap on the element, `across` of its width from its left edge, at half its height."""
        box = browser.box(selector)
        browser.tap_at(box["x"] + box["width"] * across, box["y"] + box["height"] / 2)

    def assert_on_screen(self, box, what):
        self.assertGreaterEqual(box["x"], 0, what)
        self.assertLessEqual(box["x"] + box["width"], self.WIDTH, what)
        self.assertGreaterEqual(box["y"], 0, what)
        self.assertLessEqual(box["y"] + box["height"], self.HEIGHT, what)

    def test_the_panel_the_picture_and_the_playback_by_touch(self):
        with page_browser.served(PAGE) as url, devtools.Chromium() as browser:
            browser.emulate_phone(self.WIDTH, self.HEIGHT, 3)
            self.open_page(browser, url, "?nosound")
            self.wait_for_panel(browser)
            self.assertLessEqual(browser.evaluate("document.documentElement.scrollWidth"), self.WIDTH,
                                 "the page is wider than the screen")
            for control in ("#modes", "#start", "#exit"):
                box = browser.box(control)
                self.assert_on_screen(box, control)
                self.assertGreaterEqual(box["height"], 44, control + " is smaller than a finger")
            self.tap(browser, "#fullscreen")
            self.assertFalse(browser.evaluate("document.getElementById('fullscreen').checked"))
            self.tap(browser, "#start")
            self.wait_for_show(browser)

            canvas = browser.box("#canvas")
            self.assert_on_screen(canvas, "the picture")
            self.assertAlmostEqual(canvas["width"] / canvas["height"], 4 / 3, delta=0.01)
            self.assertGreater(canvas["width"], self.WIDTH * 0.85, "the picture does not use the screen's width")

            self.tap(browser, "#canvas")
            self.assertTrue(browser.wait_for("window.vantrelline.status().paused", 10), "a tap did not pause")
            held = self.status(browser)["timelineMs"]
            for across, step in ((0.9, 5000), (0.9, 5000), (0.1, -5000)):
                with self.subTest(across=across):
                    self.tap(browser, "#canvas", across)
                    time.sleep(0.5)
                    moved = self.status(browser)["timelineMs"]
                    self.assertAlmostEqual(moved - held, step, delta=100)
                    held = moved
            self.tap(browser, "#canvas")
            self.assertTrue(browser.wait_for("!window.vantrelline.status().paused", 10), "a tap did not resume")
            self.assertTrue(browser.wait_for("window.vantrelline.status().timelineMs > %d" % held, 10))
            self.assertEqual(browser.exceptions, [])


if __name__ == "__main__":
    unittest.main()
