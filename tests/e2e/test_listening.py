"""The show heard as a listener hears it: the player's sound on a real PulseAudio server (a
private one with a null sink, started by the test), the sink's monitor recorded, with the
machine busy compiling beside it. SDL's dummy driver, which the other suites use, hides the
server's buffering, a late stream start and the gaps of a starved mixer.

A real-time run of the terrain flight must keep the music and the timeline in their ratio
(176.4 bytes a millisecond, within 1 %) with no silent gap over 50 ms; a sound server that
dies mid-show is said once and the show goes on."""
import os
import subprocess
import time
import unittest

from busy import CompileLoad
from pulse import SILENT_PEAK, PulseServer, silent_gaps, window_peaks
from test_player import QUIT_LINE, base_env, find_window
from xvfb import Xvfb

PLAYER = os.environ["VANTRELLINE_PLAYER"]
DATA = os.environ["VANTRELLINE_DATA_DIR"]
BYTES_PER_MS = 176.4
RATIO_TOLERANCE = 0.01
LONGEST_GAP_MS = 50
SHOW_FROM_MS = 25000       # the terrain flight: music without rests
LISTEN_S = 32              # real-time seconds of show heard
SOUND_TIMEOUT_S = 180      # loading on a busy machine
RUN_TIMEOUT_S = 120
LOST_LINE = "Sound: the sound output was lost; the show goes on without sound"
POLL_S = 0.2
STILL_RUNNING_S = 3


def quit_fields(out):
    line = out.splitlines()[-1]
    assert QUIT_LINE.match(line), out
    timeline, position, _ = line.split()
    return int(timeline), int(position)


class Listening(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.pulse = PulseServer()
        self.addCleanup(self.pulse.stop)
        env = base_env()
        env.pop("SDL_AUDIODRIVER", None)
        self.env = self.pulse.env(self.xvfb.env(env))
        self.recording = os.path.join(self.pulse.dir, "monitor.raw")

    def start_player(self):
        proc = subprocess.Popen([PLAYER, "--data", DATA, "--mode", "640x480", "--windowed", "--from",
                                 str(SHOW_FROM_MS)], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        # The player is the sound server's first client, as on a desktop whose output was idle.
        window = find_window("^3D!Vanqz$", self.env)
        recorder = self.pulse.record(self.recording)
        self.addCleanup(PulseServer.stop_recording, recorder)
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

    def quit(self, proc, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", "Escape"], env=self.env, timeout=10)
        out, err = proc.communicate(timeout=RUN_TIMEOUT_S)
        self.assertEqual(proc.returncode, 1, err)
        return out, err

    def test_music_and_picture_keep_step_without_gaps_on_a_busy_machine(self):
        with CompileLoad():
            proc, window, recorder = self.start_player()
            self.wait_for_sound(proc)
            time.sleep(LISTEN_S)
            out, err = self.quit(proc, window)
        PulseServer.stop_recording(recorder)
        timeline, position = quit_fields(out)
        shown_ms = timeline - SHOW_FROM_MS
        self.assertGreater(shown_ms, LISTEN_S * 1000 * 0.9, out)
        # The music position counts from the stream's start, the timeline from 0: both from --from.
        ratio = (position / BYTES_PER_MS - SHOW_FROM_MS) / shown_ms
        self.assertAlmostEqual(ratio, 1.0, delta=RATIO_TOLERANCE, msg=out)
        with open(self.recording, "rb") as f:
            gaps = silent_gaps(f.read())
        self.assertEqual([g for g in gaps if g[1] > LONGEST_GAP_MS], [], "silent gaps (ms into the recording, ms)")

    def test_a_sound_server_dying_mid_show_is_said_once_and_the_show_goes_on(self):
        proc, window, recorder = self.start_player()
        self.wait_for_sound(proc)
        self.pulse.kill()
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


if __name__ == "__main__":
    unittest.main()
