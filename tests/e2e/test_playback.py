"""The playback keys in a real window on a private Xvfb, with SDL's dummy sound: pause,
jumps, frame steps and the status line, driven with xdotool and checked in grabbed window
pixels and in the quit line. Every subprocess has a timeout."""
import os
import re
import subprocess
import tempfile
import time
import unittest

from show_timeline import read_timeline
from test_player import PLAYER, RENDERER, DATA, RUN_TIMEOUT_S, base_env, find_window
from xvfb import Xvfb

MODE = "320x240"
QUIT_LINE = re.compile(r"^(-?[0-9]+) ([0-9]+) ([0-9]+\.[0-9]{8})$")
BYTES_PER_MS = 176.4  # the music position: 16-bit stereo PCM at 44100 Hz
WAIT_TRIES = 60
WAIT_PAUSE_S = 0.4
# A picture counts as still once it stays over this many waits in a row, and the show as
# running once it changes over this many: on a busy machine one frame (the first of the
# show on the shader path above all) can take longer than one wait.
STEADY_WAITS = 3
TIMELINE = read_timeline(PLAYER)
STEP_FROM_MS = 100000  # the laboratory: its camera moves in every frame
# The quit line pairs the last frame's time with the music position read when the quit is
# taken, a whole pass later: on a busy machine a pass can take a few hundred ms, so the
# music's lead over the picture varies by that much from run to run (measured on the shader
# path at a load average of 12-16: -80 to +17 ms; once about 270 ms apart). Music that a jump or
# a pause moved away from the picture is off by the jump's 5 s or the pause's 1.5 s.
MAX_LEAD_DIFFERENCE_MS = 500


def quit_line(out):
    """TimelineMs, the music position and their ratio from the last line of standard output."""
    match = QUIT_LINE.match(out.splitlines()[-1]) if out else None
    if not match:
        raise AssertionError("no quit line in %r" % out)
    return int(match.group(1)), int(match.group(2)), float(match.group(3))


def offline_frames(args, shots):
    """Pictures of an offline run (PPM bytes, the form window grabs come in), one per time."""
    with tempfile.TemporaryDirectory() as tmp:
        files = [os.path.join(tmp, "%d.png" % ms) for ms in shots]
        command = [PLAYER] + RENDERER + ["--data", DATA, "--mode", MODE] + list(args)
        for ms, path in zip(shots, files):
            command += ["--screenshot", "%d:%s" % (ms, path)]
        result = subprocess.run(command, env=base_env(), capture_output=True, text=True, timeout=RUN_TIMEOUT_S)
        if result.returncode != 0:
            raise AssertionError(result.stderr)
        return [subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=60,
                               check=True).stdout for path in files]


class PlayerRun:
    """The player in a window of MODE on an Xvfb server of its own (so a closing window of an
    earlier run never meets the search for this one), focused for the keys."""

    def __init__(self, test, args=()):
        self.test = test
        server = Xvfb()
        test.addCleanup(server.stop)
        self.env = server.env(base_env())
        self.proc = subprocess.Popen([PLAYER] + RENDERER + ["--data", DATA, "--mode", MODE, "--windowed"] + list(args),
                                     env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        proc = self.proc
        test.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.window = find_window("^3D!Vanqz$", self.env)
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, timeout=10)

    def keys(self, *names):
        subprocess.run(["xdotool", "key"] + list(names), env=self.env, timeout=30, check=True)

    def grab(self):
        return subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout

    def wait_for(self, done, what, waits=1):
        """Grabs the window until done(picture, previous picture) holds over `waits` grabs in a
        row; returns the last picture."""
        last = self.grab()
        held = 0
        for _ in range(WAIT_TRIES):
            time.sleep(WAIT_PAUSE_S)
            picture = self.grab()
            held = held + 1 if done(picture, last) else 0
            if held == waits:
                return picture
            last = picture
        self.test.fail("the window never showed " + what)

    def wait_for_show(self):
        """Returns once the show runs: the loading picture stands still, the opening does not."""
        self.wait_for(lambda picture, last: picture != last, "the show running", STEADY_WAITS)

    def wait_for_picture(self, expected, what):
        return self.wait_for(lambda picture, last: picture == expected, what)

    def wait_for_still(self, unlike=None):
        """A picture that stays the same over several waits (and differs from `unlike`)."""
        return self.wait_for(lambda picture, last: picture == last and picture != unlike, "a still picture",
                             STEADY_WAITS)

    def finish(self):
        out, err = self.proc.communicate(timeout=RUN_TIMEOUT_S)
        self.test.assertEqual(self.proc.returncode, 1, err)
        return out

    def quit(self):
        self.keys("Escape")
        return quit_line(self.finish())


class Playback(unittest.TestCase):
    def test_pause_holds_the_picture_and_the_status_line_comes_and_goes(self):
        (at_zero,) = offline_frames([], [0])
        # Straight in the window, and scaled from the chosen-size picture into a bigger one.
        for window_size in (None, ("800", "500")):
            with self.subTest(window_size=window_size):
                run = PlayerRun(self)
                if window_size:
                    subprocess.run(["xdotool", "windowsize", "--sync", run.window, *window_size], env=run.env,
                                   timeout=30, check=True)
                run.wait_for_show()
                run.keys("space")
                paused = run.wait_for_still()
                if window_size:
                    self.assertTrue(paused.startswith(b"P6\n%s %s\n" % tuple(v.encode() for v in window_size)))
                time.sleep(1)
                self.assertEqual(run.grab(), paused, "a paused picture changed")
                run.keys("F1")
                run.wait_for_still(unlike=paused)
                run.keys("F1")
                run.wait_for_picture(paused, "the picture without the status line")
                if window_size:
                    run.quit()
                    continue
                # Before 0 the timeline stops at 0, and the music with it.
                run.keys("Home", "Left")
                run.wait_for_picture(at_zero, "the frame at 0")
                self.assertEqual(run.quit(), (0, 0, 0.0))

    def test_right_twice_moves_the_timeline_ten_seconds(self):
        (at_ten,) = offline_frames(["--from", "10000"], [10000])
        started = time.monotonic()
        run = PlayerRun(self)
        run.wait_for_show()
        run.keys("Right", "Right", "space")
        run.wait_for_still()
        elapsed_ms = (time.monotonic() - started) * 1000
        # Playing: ten seconds on from wherever the timeline stood, which is less than the
        # time since the start.
        ms, _, _ = run.quit()
        self.assertGreaterEqual(ms, 10000)
        self.assertLessEqual(ms, 10000 + elapsed_ms)

        # Paused at the start, exactly ten seconds on, the music too.
        run = PlayerRun(self)
        run.keys("space", "Home", "Right", "Right")
        run.wait_for_picture(at_ten, "the frame at 10000")
        ms, position, ratio = run.quit()
        self.assertEqual(ms, 10000)
        self.assertAlmostEqual(ratio, BYTES_PER_MS, delta=BYTES_PER_MS / 100)

    def test_page_down_and_page_up_go_to_the_next_and_the_previous_segment_start(self):
        # Three segments on from the start, then one back: the third segment's start.
        third = TIMELINE["segment_starts_ms"][2]
        (at_third,) = offline_frames(["--from", str(third)], [third])
        run = PlayerRun(self)
        run.keys("space", "Home", "Next", "Next", "Next", "Prior")
        run.wait_for_picture(at_third, "the start of the third segment")
        ms, _, _ = run.quit()
        self.assertEqual(ms, third)

    def test_a_step_after_a_pause_without_a_jump_is_one_sixtieth_on(self):
        # On the fixed-step clock frame k shows FROM + floor(k * 1000 / 60) ms. Paused on a
        # frame after the first, with no jump before, one step shows that time + 16 ms.
        run = PlayerRun(self, ["--from", str(STEP_FROM_MS), "--fps", "60"])
        run.wait_for_show()
        run.keys("space")
        paused = run.wait_for_still()
        run.keys("period")
        run.wait_for_still(unlike=paused)
        ms, _, _ = run.quit()
        frames = (TIMELINE["end_ms"] - STEP_FROM_MS) * 60 // 1000
        frame_times = {STEP_FROM_MS + k * 1000 // 60 for k in range(1, frames)}
        self.assertTrue(ms - 16 in frame_times, "the step showed %d ms, not a shown frame's time + 16" % ms)

    def test_jumps_and_steps_draw_what_a_run_started_there_draws(self):
        # A run from 80000 at 60 frames per second, its frames 0 and 2: the first frame of
        # the wave grid is drawn with the depth test the loading left on; every later one
        # inherits it off, and finds the sparks of the frames before.
        at, two_on = offline_frames(["--from", "80000"], [80000, 80033])
        self.assertNotEqual(at, two_on)
        run = PlayerRun(self)
        run.keys("space", "Home", *["Right"] * 16, "period", "period", "period")
        run.keys("Home", *["Right"] * 16)
        run.wait_for_picture(at, "the jump to 80000 as a run started there draws it")
        run.keys("period", "period")
        run.wait_for_picture(two_on, "two steps on as the run draws them")
        run.keys("comma", "comma")
        run.wait_for_picture(at, "two steps back")
        ms, _, _ = run.quit()
        self.assertEqual(ms, 80000)

    def test_music_keeps_its_ratio_to_the_timeline_after_jumps_and_pauses(self):
        # SDL's dummy driver falls behind real time whenever its thread waits for the CPU,
        # by a per cent or more over 20 s on a busy machine. So both runs play side by side,
        # over the same part of the timeline, and end together.
        straight, jumped = PlayerRun(self), PlayerRun(self)
        straight.wait_for_show()
        jumped.wait_for_show()
        jumped.keys("Right", "Right", "Left", "Left")
        jumped.keys("space")
        time.sleep(1.5)
        jumped.keys("space")
        time.sleep(18)
        ms, position, _ = jumped.quit()
        straight_ms, straight_position, _ = straight.quit()
        self.assertGreater(ms, 15000)
        self.assertGreater(straight_ms, 15000)
        # How far each run's music is ahead of its picture when it quits.
        lead = position / BYTES_PER_MS - ms
        straight_lead = straight_position / BYTES_PER_MS - straight_ms
        self.assertLess(abs(lead - straight_lead), MAX_LEAD_DIFFERENCE_MS,
                        "music ahead of the picture by %.0f ms after the jumps, %.0f ms without" % (lead, straight_lead))

    def test_a_jump_past_the_end_ends_the_show_as_its_end_does(self):
        run = PlayerRun(self, ["--from", "180000"])
        run.keys("space")  # paused, the show cannot reach its end by itself
        run.keys(*["Right"] * 5)
        out = run.finish()
        self.assertIsNone(QUIT_LINE.match(out.splitlines()[-1]) if out else None, out)


if __name__ == "__main__":
    unittest.main()
