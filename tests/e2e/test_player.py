"""The player as a user runs it: real windows on a private Xvfb, keys and the close box,
exit codes and the lines on standard output. Every subprocess has a timeout."""
import os
import re
import shutil
import signal as signal_module
import subprocess
import tempfile
import time
import unittest

from xvfb import Xvfb

PLAYER = os.environ["VANTRELLINE_PLAYER"]
# VANTRELLINE_RENDERER=shader runs every suite's player on the shader path.
RENDERER = ["--renderer", os.environ["VANTRELLINE_RENDERER"]] if os.environ.get("VANTRELLINE_RENDERER") else []
DATA = os.environ["VANTRELLINE_DATA_DIR"]
SEND_CLOSE = os.environ["VANTRELLINE_X11_SEND_CLOSE"]
RUN_TIMEOUT_S = 120
WINDOW_TIMEOUT_S = 60
WINDOW_RETRY_S = 0.2
QUIT_LINE = re.compile(r"^[0-9]+ [0-9]+ [0-9]+\.[0-9]{8}$")
EXIT_SOUND_START_ERROR = 3
EXIT_QUIT = 1
UNREACHABLE_PULSE_SERVER = "unix:/nonexistent/pulse/native"
MISSING_SOUND_CARD = "99"


def run(args, env, timeout=RUN_TIMEOUT_S):
    return subprocess.run([PLAYER] + RENDERER + args, env=env, capture_output=True, text=True, timeout=timeout)


def find_window(name, env, visible=False):
    """The id of the first window whose title matches the regular expression `name` (and that
    is mapped, if `visible`). xdotool gives up when a window vanishes while it looks (the
    player tries GL windows until one takes a context), so it is asked again until the
    window is there."""
    command = ["xdotool", "search", "--sync"] + (["--onlyvisible"] if visible else []) + ["--name", name]
    deadline = time.monotonic() + WINDOW_TIMEOUT_S
    while True:
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=WINDOW_TIMEOUT_S)
        if result.stdout.split():
            return result.stdout.split()[0]
        if time.monotonic() > deadline:
            raise AssertionError("no window named %r: %s" % (name, result.stderr))
        time.sleep(WINDOW_RETRY_S)


def wait_for_box(caption, env, shown):
    """True once a window titled `caption` exists (`shown`) or no longer does (the server may
    take a moment to drop the windows of a client that ended). SDL titles its boxes in UTF-8,
    which xdotool does not read, so the window tree is asked."""
    deadline = time.monotonic() + WINDOW_TIMEOUT_S
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True,
                              timeout=WINDOW_TIMEOUT_S).stdout
        if ('"%s":' % caption in tree) == shown:
            return True
        time.sleep(WINDOW_RETRY_S)
    return False


def data_copy(tmp, replace):
    """A copy of the data set (links) with the files named in `replace` (relative name ->
    bytes, or None for a FIFO) put in their place."""
    copy = os.path.join(tmp, "data")
    shutil.copytree(DATA, copy, copy_function=os.symlink)
    for name, content in replace.items():
        path = os.path.join(copy, name)
        os.remove(path)
        if content is None:
            os.mkfifo(path)
        else:
            with open(path, "wb") as f:
                f.write(content)
    return copy


def base_env():
    env = dict(os.environ)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["VANTRELLINE_NO_MESSAGE_BOXES"] = "1"
    env.pop("SDL_VIDEODRIVER", None)
    return env


def without_sound_device(env):
    """`env` with SDL on ALSA, whose default output is a card that does not exist (ALSA
    reports that in lines of its own) and no sound server to fall back on."""
    return dict(env, SDL_AUDIODRIVER="alsa", ALSA_CARD=MISSING_SOUND_CARD, PULSE_SERVER=UNREACHABLE_PULSE_SERVER)


class RealWindow(unittest.TestCase):
    def setUp(self):
        self.server = Xvfb()
        self.addCleanup(self.server.stop)
        self.env = self.server.env(base_env())

    def start_player(self, args):
        proc = subprocess.Popen([PLAYER] + RENDERER + args, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc

    def finish(self, proc):
        out, err = proc.communicate(timeout=RUN_TIMEOUT_S)
        return proc.returncode, out, err

    def assert_quit_line(self, code, out, err):
        self.assertEqual(code, 1, err)
        # Other lines (the texture loader's) may come first; the quit line comes once, last.
        lines = out.splitlines()
        self.assertEqual(sum(1 for line in lines if QUIT_LINE.match(line)), 1, out)
        self.assertRegex(lines[-1], QUIT_LINE)

    def test_escape_and_close_box_quit_with_the_line(self):
        for how in ("escape", "close box"):
            with self.subTest(how):
                # A server per run: the window of the run before may still be closing.
                server = Xvfb()
                self.addCleanup(server.stop)
                self.env = server.env(base_env())
                proc = self.start_player(["--data", DATA, "--mode", "640x480", "--windowed"])
                window = find_window("^3D!Vanqz$", self.env)
                wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=self.env,
                                          capture_output=True, text=True, timeout=10).stdout
                self.assertIn('"Tlvq!wndwsstm"', wm_class)
                time.sleep(1)
                if how == "escape":
                    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, timeout=10)
                    subprocess.run(["xdotool", "key", "Escape"], env=self.env, timeout=10)
                else:
                    subprocess.run([SEND_CLOSE, window], env=self.env, timeout=10, check=True)
                self.assert_quit_line(*self.finish(proc))

    def test_a_signal_closes_a_box_and_ends_with_its_exit_code(self):
        """A box waits for its button, never against SIGINT or SIGTERM: the player ends at once
        with the exit code of what the box reported, and the box goes with it."""
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        missing_picture = data_copy(tmp, {})
        os.remove(os.path.join(missing_picture, "texture", "agy01.jpg"))
        boxes = [
            ("the sound", without_sound_device({}), ["--data", DATA], "vantrelline", EXIT_SOUND_START_ERROR),
            ("a missing picture", {}, ["--data", missing_picture, "--no-sound"], "Texture Loader Error Message",
             EXIT_QUIT),
        ]
        for box, env, args, caption, code in boxes:
            for signal in (signal_module.SIGTERM, signal_module.SIGINT):
                with self.subTest(box=box, signal=signal.name):
                    server = Xvfb()
                    self.addCleanup(server.stop)
                    self.env = dict(server.env(base_env()), **env)
                    del self.env["VANTRELLINE_NO_MESSAGE_BOXES"]
                    proc = self.start_player(args + ["--mode", "320x240", "--windowed"])
                    self.assertTrue(wait_for_box(caption, self.env, shown=True), "no box")
                    proc.send_signal(signal)
                    code_seen, _, err = self.finish(proc)
                    self.assertEqual(code_seen, code, err)
                    self.assertTrue(wait_for_box(caption, self.env, shown=False), "the box outlived the player")

    def test_dialog_closed_ends_with_0_before_any_window(self):
        proc = self.start_player(["--data", DATA])
        dialog = find_window("^  vantrelline\\.\\.\\.    $", self.env)
        subprocess.run([SEND_CLOSE, dialog], env=self.env, timeout=10, check=True)
        code, out, err = self.finish(proc)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(err, "")


class NoDisplay(unittest.TestCase):
    def test_exit_codes_and_lines(self):
        env = base_env()
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        cases = [
            ([], 0, "", "Jajaj!...: Failed: CreateDialog()."),
            (["--bogus"], 2, "", "--bogus"),
            (["--version"], 0, "vantrelline ", ""),
            (["--version", "--windowed"], 0, "vantrelline ", ""),
            (["--help"], 0, "--screenshot MS:FILE.png", ""),
            (["--timeline", "--windowed"], 0, '"end_ms": ', ""),
            (["--data", "/nonexistent-data-dir"], 2, "", "--data"),
        ]
        for args, code, out, err in cases:
            with self.subTest(args=args):
                result = run(args, env)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(out, result.stdout)
                self.assertIn(err, result.stderr)

    def test_sound_that_cannot_start_ends_with_the_reason_and_the_way_without_sound(self):
        no_card = dict(without_sound_device(base_env()), SDL_VIDEODRIVER="offscreen")
        default_drivers = dict(no_card)
        default_drivers.pop("SDL_AUDIODRIVER")
        installed, clone = "vantrelline --no-sound", "scripts/play --no-sound"
        cases = [
            ("ALSA without a card", no_card, "no audio device", installed),
            ("the default drivers", default_drivers, "no audio device", installed),
            ("no sound server", dict(no_card, SDL_AUDIODRIVER="pulseaudio"), "sound server not reachable", installed),
            ("a driver SDL lacks", dict(no_card, SDL_AUDIODRIVER="no-such-driver"), "no audio driver", installed),
            ("started by scripts/play", dict(no_card, VANTRELLINE_LAUNCHER="scripts/play"), "no audio device", clone),
        ]
        for name, env, reason, hint in cases:
            with self.subTest(name):
                result = run(["--data", DATA, "--mode", "320x240", "--windowed"], env)
                self.assertEqual(result.returncode, EXIT_SOUND_START_ERROR, result.stderr)
                self.assertEqual(result.stdout, "BASS init error ( 2 )\n")
                last = result.stderr.splitlines()[-1]
                self.assertIn(reason, last)
                self.assertTrue(last.endswith("start it as: " + hint), last)
                self.assertNotIn("ALSA lib", result.stderr)

    def test_same_screenshot_twice_gives_identical_files(self):
        env = base_env()
        with tempfile.TemporaryDirectory() as tmp:
            files = [os.path.join(tmp, name) for name in ("a.png", "b.png")]
            for path in files:
                result = run(["--data", DATA, "--mode", "320x240", "--from", "2900",
                              "--screenshot", "3000:" + path], env)
                self.assertEqual(result.returncode, 0, result.stderr)
            with open(files[0], "rb") as a, open(files[1], "rb") as b:
                first, second = a.read(), b.read()
            self.assertEqual(first[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(int.from_bytes(first[16:20], "big"), 320)   # IHDR width
            self.assertEqual(int.from_bytes(first[20:24], "big"), 240)   # IHDR height
            self.assertEqual(first, second)


if __name__ == "__main__":
    unittest.main()
