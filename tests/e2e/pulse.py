"""A private PulseAudio server for one test or measurement: started in user space in a fresh
runtime folder with a null sink as its default output, so what a player sends to the sound
server can be recorded from the sink's monitor; always stopped.

The server loads the same modules as a desktop's (suspend on idle included), so a player
that is the server's first client meets an idle sink, as it does on a desktop.

Recordings are raw 16-bit little-endian stereo at 44100 Hz; `silent_gaps` finds the stretches
where the sound stops between its first and last sounding moment (the show's music has no
rests there)."""
import os
import shutil
import subprocess
import tempfile
import time

from xvfb import stop_process

START_TIMEOUT_S = 20
SINK = "vantrelline_test"
RATE = 44100
CHANNELS = 2
BYTES_PER_FRAME = 4
GAP_WINDOW_MS = 5        # gaps are found on windows of this length
SILENT_PEAK = 8          # a window whose every sample is within this of 0 is silent (16-bit)

SERVER_CONFIG = """.include /etc/pulse/default.pa
load-module module-null-sink sink_name={sink} rate={rate}
set-default-sink {sink}
"""


class PulseServer:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vantrelline-pulse-")
        self.socket = os.path.join(self.dir, "native")
        config = os.path.join(self.dir, "server.pa")
        with open(config, "w") as f:
            f.write(SERVER_CONFIG.format(sink=SINK, rate=RATE))
            f.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n" % self.socket)
        env = self._base_env()
        self.log = open(os.path.join(self.dir, "server.log"), "w")
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--log-target=stderr", "-F", config],
            env=env, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                break
            if subprocess.run(["pactl", "info"], env=self.env(), capture_output=True, timeout=10).returncode == 0:
                return
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("PulseAudio did not start (see its log)")

    def _base_env(self):
        env = dict(os.environ)
        env["HOME"] = self.dir
        env["XDG_RUNTIME_DIR"] = self.dir
        env["XDG_CONFIG_HOME"] = self.dir
        env.pop("PULSE_SERVER", None)
        return env

    def env(self, base=None):
        """`base` (or this environment) with the player pointed at this server."""
        env = dict(os.environ if base is None else base)
        env["PULSE_SERVER"] = "unix:" + self.socket
        env["SDL_AUDIODRIVER"] = "pulseaudio"
        env["XDG_RUNTIME_DIR"] = self.dir
        return env

    def record(self, path):
        """Starts recording the sink's monitor into `path` (raw s16le stereo); returns the
        recorder, which `stop_recording` ends."""
        return subprocess.Popen(
            ["parec", "--device", SINK + ".monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--latency-msec=20", "--raw", path],
            env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def stop_recording(recorder):
        stop_process(recorder)

    def kill(self):
        """The sound server dies, as when a desktop's server crashes."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def stop(self):
        stop_process(self.proc)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def window_peaks(raw, window_ms=GAP_WINDOW_MS):
    """The largest absolute sample of each window of a raw s16le stereo recording."""
    import array
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) - len(raw) % 2])
    per_window = RATE * CHANNELS * window_ms // 1000
    return [max(abs(min(samples[i:i + per_window], default=0)), max(samples[i:i + per_window], default=0))
            for i in range(0, len(samples) - per_window + 1, per_window)]


def gaps_in_peaks(peaks, window_ms=GAP_WINDOW_MS):
    """From the peaks of consecutive windows: where the sound begins (ms) and the silent
    stretches (start ms, length ms) between the first and the last sounding window."""
    sounding = [i for i, peak in enumerate(peaks) if peak > SILENT_PEAK]
    if not sounding:
        return 0, []
    gaps, start = [], None
    for i in range(sounding[0], sounding[-1] + 1):
        if peaks[i] <= SILENT_PEAK:
            start = i if start is None else start
        elif start is not None:
            gaps.append((start * window_ms, (i - start) * window_ms))
            start = None
    return sounding[0] * window_ms, gaps


def silent_gaps(raw):
    """The silent stretches (start ms, length ms) of a raw recording."""
    return gaps_in_peaks(window_peaks(raw))[1]
