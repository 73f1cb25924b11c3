"""Every way a real-time run can end, in a real window on a private Xvfb with the sound live
(SDL's dummy audio driver runs the device, the streams and the mixer thread). Each end must
give its documented exit code and lines, and the player must never die by a signal. Every
run also records its shutdown calls (shutdown_trace.c, preloaded): whatever the end, the
sound stops before the display mode is given back and the window closes.

Also the picture's place on the screen: full screen on a desktop without the chosen mode,
a resized window, and the F11 / Alt+Enter toggle under a window manager.

VANTRELLINE_PLAYER may be an instrumented build (scripts/sanitize runs this file too): a
sanitizer report aborts the player, which fails the test."""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from show_timeline import read_timeline, segment
from test_player import PLAYER, RENDERER, base_env, data_copy, find_window, without_sound_device
from xvfb import Xvfb

DATA = os.environ["VANTRELLINE_DATA_DIR"]
SEND_CLOSE = os.environ["VANTRELLINE_X11_SEND_CLOSE"]
SHUTDOWN_TRACE = os.environ["VANTRELLINE_SHUTDOWN_TRACE"]
DISPLAY_STEPS = ("mode", "window", "video")
RUN_TIMEOUT_S = 600
WINDOW_TIMEOUT_S = 60
WINDOW_MANAGER_STARTS = 3  # openbox started again after it ended before managing the screen
LOST_DISPLAY_TIMEOUT_S = 10
SHOW_POLL_S = 0.3
SHOW_CHANGES = 4  # a black window, the still loading picture, then frames of the show
SHOW_TIMEOUT_S = 300  # an instrumented build loads and draws many times slower

EXIT_RENDERING_ERROR = 0
EXIT_USER_OR_END = 1
EXIT_SHORT_SCENE = 100
QUIT_LINE_FIELDS = 3
LOST_DISPLAY_LINE = "vantrelline: the connection to the display was lost"
WINDOWED = ["--mode", "640x480", "--windowed"]
SERVER_MODE = "1024x768"  # the size of a default Xvfb server's screen
FIRST_SCENE = os.path.join("3ddata", "terep1cam.3dv")  # the loading phase reads it first
NO_CAMERA_SCENE = os.path.join("3ddata", "terep2cam.3dv")  # the terrain's camera from its fade-in on
TIMELINE = read_timeline(PLAYER)
# A run from here meets the normal end soon.
NEAR_THE_END_MS = TIMELINE["end_ms"] - 1200

# A scene file with a header and no camera keys: 2 format bytes, a 256-byte name, three
# counts, field of view, near and far plane, the two camera key counts.
SCENE_WITHOUT_CAMERA = bytes(2) + bytes([5]) + b"nocam" + bytes(250) + struct.pack(
    "<3i3f2i", 3, 0, 0, 0.785398, 0.5, 100.0, 0, 0)


def grab(window, env, check=True):
    """The window's picture as a binary PPM (empty when it cannot be read and not `check`)."""
    return subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env, capture_output=True,
                          timeout=30, check=check).stdout


def wait_for_show(window, env):
    """Returns once the window's picture has changed often enough that the timeline runs:
    loading shows a black window, then a still picture."""
    deadline = time.monotonic() + SHOW_TIMEOUT_S
    previous, changes = grab(window, env, check=False), 0
    while time.monotonic() < deadline:
        time.sleep(SHOW_POLL_S)
        current = grab(window, env, check=False)
        changes += bool(current) and current != previous
        if changes == SHOW_CHANGES:
            return
        previous = current
    raise AssertionError("the show did not start within %d s" % SHOW_TIMEOUT_S)


def read_ppm(data):
    """(width, height, rows of RGB bytes) of a binary PPM."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def lit_box(ppm, threshold=8):
    """x, y, width, height of the smallest box holding every pixel brighter than black."""
    width, height, rows = read_ppm(ppm)
    lit_rows = [y for y in range(height) if max(rows[y]) > threshold]
    columns = [x for x in range(width) if any(max(rows[y][x * 3:x * 3 + 3]) > threshold for y in lit_rows[::8])]
    if not lit_rows or not columns:
        return None
    return columns[0], lit_rows[0], columns[-1] - columns[0] + 1, lit_rows[-1] - lit_rows[0] + 1


class Ends(unittest.TestCase):
    """Every run gets a server of its own, so a window still closing never meets the next run."""

    def new_server(self):
        self.server = Xvfb()
        self.addCleanup(self.server.stop)
        self.env = self.server.env(base_env())

    def setUp(self):
        self.new_server()
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name

    def start(self, args, data=DATA):
        trace = tempfile.NamedTemporaryFile(dir=self.tmp, suffix=".trace", delete=False).name
        env = dict(self.env, VANTRELLINE_SHUTDOWN_TRACE_FILE=trace,
                   LD_PRELOAD=" ".join(filter(None, [SHUTDOWN_TRACE, self.env.get("LD_PRELOAD")])))
        proc = subprocess.Popen([PLAYER] + RENDERER + ["--data", data] + args, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        proc.trace = trace
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def window(self, name="^3D!Vanqz$"):
        return find_window(name, self.env, visible=True)

    def key(self, window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", "--window", window, key], env=self.env, timeout=10, check=True)

    def finish(self, proc, timeout=RUN_TIMEOUT_S, window_closed=True, mode_changed=False, sound_started=True):
        """Waits for the end; checks that it was no signal and the order of the shutdown
        calls (without a display server no window can be closed)."""
        out, err = proc.communicate(timeout=timeout)
        self.assertGreaterEqual(proc.returncode, 0, "died by signal %d\n%s" % (-proc.returncode, err[-3000:]))
        with open(proc.trace) as f:
            steps = f.read().split()
        self.assertEqual("sound" in steps, sound_started, steps)
        if sound_started:
            first_sound = steps.index("sound")
            self.assertFalse(set(steps[:first_sound]) & set(DISPLAY_STEPS),
                             "display taken down before the sound: %s" % steps)
        self.assertEqual("window" in steps, window_closed, steps)
        self.assertEqual("mode" in steps, mode_changed, steps)
        if mode_changed:
            self.assertLess(steps.index("mode"), steps.index("window"), steps)
        return proc.returncode, out, err

    def assert_quit_line(self, code, out, err):
        self.assertEqual(code, EXIT_USER_OR_END, err)
        fields = out.splitlines()[-1].split()
        self.assertEqual(len(fields), QUIT_LINE_FIELDS, out)
        return int(fields[0])

    def test_escape_close_box_and_signals_mid_show(self):
        ends = {
            "escape": lambda proc, window: self.key(window, "Escape"),
            "close box": lambda proc, window: subprocess.run([SEND_CLOSE, window], env=self.env, timeout=10,
                                                             check=True),
            "SIGINT": lambda proc, window: proc.send_signal(signal.SIGINT),
            "SIGTERM": lambda proc, window: proc.send_signal(signal.SIGTERM),
        }
        for how, end in ends.items():
            with self.subTest(how):
                self.new_server()
                proc = self.start(WINDOWED + ["--from", "46000"])
                window = self.window()
                wait_for_show(window, self.env)
                end(proc, window)
                timeline_ms = self.assert_quit_line(*self.finish(proc))
                self.assertGreater(timeline_ms, 46000)

    def test_no_sound_plays_where_no_audio_device_opens(self):
        self.env = without_sound_device(self.env)
        proc = self.start(WINDOWED + ["--from", "46000", "--no-sound"])
        window = self.window()
        wait_for_show(window, self.env)
        proc.send_signal(signal.SIGINT)  # ends with the quit line, as Escape does
        code, out, err = self.finish(proc, sound_started=False)
        self.assertGreater(self.assert_quit_line(code, out, err), 46000)
        self.assertEqual(out.split()[-2], "0", out)  # the music position
        self.assertNotIn("Sound", err)

    def test_escape_in_full_screen_gives_the_mode_back_after_the_sound(self):
        # The server's own size: full screen in that mode changes the display mode.
        proc = self.start(["--mode", SERVER_MODE, "--fullscreen", "--from", "46000"])
        window = self.window()
        wait_for_show(window, self.env)
        self.key(window, "Escape")
        self.assert_quit_line(*self.finish(proc, mode_changed=True))

    def test_escape_during_loading_quits_before_the_first_frame(self):
        # The first scene file is a FIFO: loading waits on it until the Escape is queued.
        data = data_copy(self.tmp, {FIRST_SCENE: None})
        proc = self.start(WINDOWED, data)
        self.key(self.window(), "Escape")
        with open(os.path.join(DATA, FIRST_SCENE), "rb") as source, \
                open(os.path.join(data, FIRST_SCENE), "wb") as fifo:
            shutil.copyfileobj(source, fifo)
        self.assertEqual(self.assert_quit_line(*self.finish(proc)), 0)

    def test_runtime_error_during_loading(self):
        data = data_copy(self.tmp, {FIRST_SCENE: b"\0" * 100})
        code, out, err = self.finish(self.start(WINDOWED, data))
        self.assertEqual(code, EXIT_SHORT_SCENE, err)
        self.assertEqual(out.splitlines()[-1], "Runtime error 100")

    def test_rendering_error_mid_show(self):
        data = data_copy(self.tmp, {NO_CAMERA_SCENE: SCENE_WITHOUT_CAMERA})
        fade_in = segment(TIMELINE, "TerrainFadeIn")["first_ms"]
        code, out, err = self.finish(self.start(WINDOWED + ["--from", str(fade_in)], data))
        self.assertEqual(code, EXIT_RENDERING_ERROR, err)
        self.assertIn("Rendering error", err)

    def test_normal_end(self):
        code, out, err = self.finish(self.start(WINDOWED + ["--from", str(NEAR_THE_END_MS)]))
        self.assertEqual(code, EXIT_USER_OR_END, err)
        self.assertNotRegex(out, r"(?m)^[0-9]+ [0-9]+ [0-9.]+$")  # no quit line

    def test_display_server_going_away(self):
        proc = self.start(WINDOWED + ["--from", "46000"])
        wait_for_show(self.window(), self.env)
        self.server.stop()
        code, out, err = self.finish(proc, timeout=LOST_DISPLAY_TIMEOUT_S, window_closed=False)
        self.assertNotEqual(code, 0)
        self.assertIn(LOST_DISPLAY_LINE, err.splitlines())


class PictureOnScreen(unittest.TestCase):
    """Where the 640x480 picture lands on a 1280x1024 screen."""

    def setUp(self):
        self.server = Xvfb("1280x1024x24")
        self.addCleanup(self.server.stop)
        self.env = self.server.env(base_env())

    def start(self, args):
        proc = subprocess.Popen([PLAYER] + RENDERER + ["--data", DATA, "--from", "46000"] + args, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        window = find_window("^3D!Vanqz$", self.env, visible=True)
        wait_for_show(window, self.env)
        return proc, window

    def wait_for_box(self, expected, window="root"):
        """The lit box of the picture once it is `expected` (the window manager and the player
        take their time on a busy machine), or the last one seen when it never is."""
        deadline = time.monotonic() + WINDOW_TIMEOUT_S
        while True:
            picture = grab(window, self.env, check=False)
            box = lit_box(picture) if picture else None
            if box == expected or time.monotonic() > deadline:
                return box
            time.sleep(SHOW_POLL_S)

    def assert_box(self, expected, window="root"):
        self.assertEqual(self.wait_for_box(expected, window), expected)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, timeout=10, check=True)

    def end(self, proc, window):
        self.xdotool("key", "--window", window, "Escape")
        proc.communicate(timeout=RUN_TIMEOUT_S)
        self.assertEqual(proc.returncode, EXIT_USER_OR_END)

    def test_full_screen_without_the_mode_fills_the_screen_with_bars(self):
        proc, window = self.start(["--mode", "640x480", "--fullscreen"])
        self.assert_box((0, 32, 1280, 960))
        self.end(proc, window)

    def test_resized_window_scales_the_picture(self):
        proc, window = self.start(WINDOWED)
        self.xdotool("windowsize", "--sync", window, "1000", "500")
        self.assert_box((166, 0, 667, 500), window)
        self.end(proc, window)

    def start_window_manager(self):
        """Starts openbox and returns once it manages the screen: a player window made while
        the manager was still starting could be left unmapped on a busy machine. Under load
        openbox now and then exits with 1 before it manages the screen, saying nothing (a few
        starts in a hundred); it is started again then."""
        deadline = time.monotonic() + WINDOW_TIMEOUT_S
        for _ in range(WINDOW_MANAGER_STARTS):
            manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(lambda manager=manager: manager.poll() is None and manager.kill())
            while manager.poll() is None:
                if "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                                 capture_output=True, text=True, timeout=10).stdout:
                    return
                self.assertLess(time.monotonic(), deadline, "the window manager did not start")
                time.sleep(SHOW_POLL_S)
        self.fail("the window manager ended %d times before it managed the screen" % WINDOW_MANAGER_STARTS)

    def window_geometry(self, window):
        """x, y, width and height of the window's drawing area on the screen."""
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True,
                              timeout=10, check=True).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[name]) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                                    "Height"))

    def test_f11_and_alt_enter_toggle_full_screen(self):
        self.start_window_manager()
        proc, window = self.start(WINDOWED)
        self.xdotool("key", "--window", window, "F11")
        self.assert_box((0, 32, 1280, 960))
        self.xdotool("key", "--window", window, "alt+Return")
        self.assert_box((0, 0, 640, 480), window)
        self.end(proc, window)

    def test_leaving_full_screen_after_a_full_screen_start_gives_the_mode_sized_window(self):
        self.start_window_manager()
        proc, window = self.start(["--mode", "800x600", "--fullscreen"])
        self.assertEqual(self.window_geometry(window)[2:], (1280, 1024))
        self.xdotool("key", "--window", window, "F11")
        deadline = time.monotonic() + WINDOW_TIMEOUT_S
        while self.window_geometry(window)[2:] != (800, 600) and time.monotonic() < deadline:
            time.sleep(SHOW_POLL_S)
        x, y, width, height = self.window_geometry(window)
        self.assertEqual((width, height), (800, 600))
        self.assertTrue(0 <= x and x + width <= 1280 and 0 <= y and y + height <= 1024, (x, y))
        self.assert_box((0, 0, 800, 600), window)
        self.end(proc, window)


if __name__ == "__main__":
    unittest.main()
