"""The show heard as a listener hears it: the player's sound on a real sound server (a private
PulseAudio, or PipeWire with its PulseAudio service, each with a null sink, started by the
test), the sink's monitor recorded. SDL's dummy driver, which the other suites use, hides the
server's buffering, a late stream start and the gaps of a starved mixer.

On each server: a real-time run of the terrain flight, with the machine busy compiling beside
it, must keep the music and the timeline in their ratio (176.4 bytes a millisecond, within
1 %) with no silent gap over 50 ms; the music heard at the end of a run (its normal end, the
end --until sets, and after the server was frozen for half a second mid-run) ends where the
picture's timeline ends, within 50 ms: the last notes are not cut off, and neither a stall
nor jumps leave a lasting offset; a sound server that dies
mid-show is said once and the show goes on."""
import os
import subprocess
import time
import unittest

from busy import CompileLoad
from pulse import SILENT_PEAK, silent_gaps, start_server, window_peaks
from sync_analysis import music_heard_at_end
from show_timeline import read_timeline, segment
from test_player import QUIT_LINE, base_env, find_window
from xvfb import Xvfb

PLAYER = os.environ["VANTRELLINE_PLAYER"]
DATA = os.environ["VANTRELLINE_DATA_DIR"]
MUSIC = os.path.join(DATA, "music.mp3")
BYTES_PER_MS = 176.4
RATIO_TOLERANCE = 0.01
LONGEST_GAP_MS = 50
IN_STEP_MS = 50            # music heard and picture's timeline at the end of a run
TIMELINE = read_timeline(PLAYER)
SHOW_FROM_MS = segment(TIMELINE, "TerrainFadeIn")["start_ms"]  # the terrain: music without rests
SHOW_END_MS = TIMELINE["end_ms"]  # the timeline's normal end
LISTEN_S = 32              # real-time seconds of show heard
STALL_MS = 500
STALL_RUN_MS = 20000       # a run with a stall: the stall in its middle
JUMP_KEYS = ("Right", "Left", "Right")  # 5 s forward, back, forward: the timeline's end comes 5 s early
JUMP_EVERY_S = 2
SOUND_TIMEOUT_S = 180      # loading on a busy machine
RUN_TIMEOUT_S = 120
LOST_LINE = "Sound: the sound output was lost; the show goes on without sound"
POLL_S = 0.2
STILL_RUNNING_S = 3
EXIT_USER_OR_END = 1


def quit_fields(out):
    line = out.splitlines()[-1]
    assert QUIT_LINE.match(line), out
    timeline, position, _ = line.split()
    return int(timeline), int(position)


class Listening:
    """The tests, on the server named by the class that runs them (`server`)."""

    server = None

    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.sound = start_server(self.server)
        self.addCleanup(self.sound.stop)
        env = base_env()
        env.pop("SDL_AUDIODRIVER", None)
        self.env = self.sound.env(self.xvfb.env(env))
        self.recording = os.path.join(self.sound.dir, "monitor.raw")

    def start_player(self, from_ms=SHOW_FROM_MS, until_ms=None):
        args = [PLAYER, "--data", DATA, "--mode", "640x480", "--windowed", "--from", str(from_ms)]
        if until_ms is not None:
            args += ["--until", str(until_ms)]
        proc = subprocess.Popen(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        # The player is the sound server's first client, as on a desktop whose output was idle.
        window = find_window("^3D!Vanqz$", self.env)
        recorder = self.sound.record(self.recording)
        self.addCleanup(self.sound.stop_recording, recorder)
        return proc, window, recorder

    def wait_for_sound(self, proc):
        """Returns once the monitor carries the music: the show has begun."""
        deadline = time.monotonic() + SOUND_TIMEOUT_S
        while time.monotonic() < deadline and proc.poll() is None:
            if os.path.exists(self.recording):
                with open(self.recording, "rb") as f:
                    if any(peak > SILENT_PEAK for peak in window_peaks(f.read())):
                        return
            time.sleep(POLL_S)
        self.fail("the music was never heard")

    def press(self, window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", key], env=self.env, timeout=10)

    def quit(self, proc, window):
        self.press(window, "Escape")
        out, err = proc.communicate(timeout=RUN_TIMEOUT_S)
        self.assertEqual(proc.returncode, EXIT_USER_OR_END, err)
        return out, err

    def test_music_and_picture_keep_step_without_gaps_on_a_busy_machine(self):
        with CompileLoad():
            proc, window, recorder = self.start_player()
            self.wait_for_sound(proc)
            time.sleep(LISTEN_S)
            out, err = self.quit(proc, window)
        self.sound.stop_recording(recorder)
        timeline, position = quit_fields(out)
        shown_ms = timeline - SHOW_FROM_MS
        self.assertGreater(shown_ms, LISTEN_S * 1000 * 0.9, out)
        # The music position counts from the stream's start, the timeline from 0: both from --from.
        ratio = (position / BYTES_PER_MS - SHOW_FROM_MS) / shown_ms
        self.assertAlmostEqual(ratio, 1.0, delta=RATIO_TOLERANCE, msg=out)
        with open(self.recording, "rb") as f:
            gaps = silent_gaps(f.read())
        self.assertEqual([g for g in gaps if g[1] > LONGEST_GAP_MS], [], "silent gaps (ms into the recording, ms)")

    def run_to_the_end(self, from_ms, until_ms=None, meanwhile=None):
        """Runs the show from `from_ms` to its end (`until_ms`, or the normal end), calling
        `meanwhile(window)` once the music is first heard; returns where the music heard
        should end (the timeline's end, or the music's own end where that comes first), where
        it ends in the recording, and the player's standard error."""
        self.recording = os.path.join(self.sound.dir, "from-%d.raw" % from_ms)
        proc, window, recorder = self.start_player(from_ms, until_ms)
        self.wait_for_sound(proc)
        if meanwhile:
            meanwhile(window)
        out, err = proc.communicate(timeout=(SHOW_END_MS - from_ms) / 1000 + RUN_TIMEOUT_S)
        self.assertEqual(proc.returncode, EXIT_USER_OR_END, err)
        self.sound.stop_recording(recorder)
        timeline = SHOW_END_MS if until_ms is None else until_ms
        heard, music_end = music_heard_at_end(self.recording, MUSIC, timeline)
        self.assertIsNotNone(heard, "the end of the recording does not match the music")
        # Where the music's own sound ends before the timeline, the recording's does too.
        return min(timeline, music_end), heard, err

    def test_the_music_is_heard_to_the_timeline_s_end(self):
        for what, from_ms, until_ms in (("the normal end", SHOW_END_MS - 12000, None),
                                        ("--until", SHOW_FROM_MS, SHOW_FROM_MS + 12000)):
            with self.subTest(what):
                timeline, heard, err = self.run_to_the_end(from_ms, until_ms)
                self.assertLessEqual(abs(heard - timeline), IN_STEP_MS,
                                     "music heard to %.0f ms, the picture's timeline ended at %d\n%s" % (
                                         heard, timeline, err))

    def test_after_a_stall_or_jumps_the_picture_follows_the_music_heard(self):
        def stall(window):
            time.sleep(STALL_RUN_MS / 2000)
            self.sound.stall(STALL_MS)

        def jump(window):
            for key in JUMP_KEYS:
                time.sleep(JUMP_EVERY_S)
                self.press(window, key)
        for what, meanwhile in (("a %d ms stall" % STALL_MS, stall), ("jumps " + ", ".join(JUMP_KEYS), jump)):
            with self.subTest(what):
                timeline, heard, err = self.run_to_the_end(SHOW_FROM_MS, SHOW_FROM_MS + STALL_RUN_MS, meanwhile)
                self.assertLessEqual(abs(heard - timeline), IN_STEP_MS,
                                     "after %s: music heard to %.0f ms, the picture's timeline ended at %d\n%s" % (
                                         what, heard, timeline, err))

    def test_a_sound_server_dying_mid_show_is_said_once_and_the_show_goes_on(self):
        proc, window, recorder = self.start_player()
        self.wait_for_sound(proc)
        self.sound.kill()
        time.sleep(STILL_RUNNING_S)
        self.assertIsNone(proc.poll(), "the show ended with the sound server")
        before = self.grab(window)
        time.sleep(1)
        self.assertNotEqual(self.grab(window), before, "the picture stands still")
        out, err = self.quit(proc, window)
        self.assertEqual(err.count(LOST_LINE), 1, err)
        timeline, _ = quit_fields(out)
        self.assertGreater(timeline, SHOW_FROM_MS + STILL_RUNNING_S * 1000)

    def grab(self, window):
        return subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout


class PulseAudio(Listening, unittest.TestCase):
    server = "pulseaudio"


class PipeWire(Listening, unittest.TestCase):
    server = "pipewire"


if __name__ == "__main__":
    unittest.main()
