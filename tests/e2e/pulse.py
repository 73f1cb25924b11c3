"""A private sound server for one test or measurement: PulseAudio, or PipeWire with its
PulseAudio service, started in user space in a fresh runtime folder with a null sink as its
default output, so what a player sends to the sound server can be recorded from the sink's
monitor; always stopped. Players reach either through the PulseAudio protocol.

The servers load the same modules as a desktop's (suspend on idle included), so a player
that is the server's first client meets an idle sink, as it does on a desktop. PipeWire runs
as a desktop runs it: the daemon, WirePlumber as its session manager and pipewire-pulse, on
a session bus of their own.

A server can be frozen for a while (`stall`), as a desktop's server is when the machine is
too busy to run it, and it can die (`kill`).

Recordings are raw 16-bit little-endian stereo at 44100 Hz; `silent_gaps` finds the stretches
where the sound stops between its first and last sounding moment (the show's music has no
rests there)."""
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from xvfb import spawn_announcing, stop_process

START_TIMEOUT_S = 20
SINK = "vantrelline_test"
RATE = 44100
CHANNELS = 2
BYTES_PER_FRAME = 4
GAP_WINDOW_MS = 5        # gaps are found on windows of this length
SILENT_PEAK = 8          # a window whose every sample is within this of 0 is silent (16-bit)
POLL_S = 0.1
INSTALL_HINT = "install it with scripts/install-deps --test"
# The sink's monitor, raw, to the file named after these arguments or to standard output.
MONITOR_RECORDER = ["parec", "--device", SINK + ".monitor", "--format=s16le", "--rate=%d" % RATE,
                    "--channels=%d" % CHANNELS, "--latency-msec=20", "--raw"]

PULSE_CONFIG = """.include /etc/pulse/default.pa
load-module module-null-sink sink_name={sink} rate={rate}
set-default-sink {sink}
load-module module-native-protocol-unix auth-anonymous=1 socket={socket}
"""


def require(*programs):
    """Raises a clear error naming the first program that is not installed."""
    for program in programs:
        if shutil.which(program) is None:
            raise RuntimeError("'%s' is not installed; %s" % (program, INSTALL_HINT))


class SoundServer:
    """What both servers share: the runtime folder, the clients' environment, the monitor's
    recorder, a stall and the end. A subclass starts its processes and names, in
    `self.servers`, those a client's sound passes through (frozen by a stall, killed by
    `kill`)."""

    name = None

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vantrelline-%s-" % self.name)
        self.socket = None
        self.servers, self.helpers, self.logs = [], [], []

    def _base_env(self):
        env = dict(os.environ)
        for key in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"):
            env[key] = self.dir
        for key in ("PULSE_SERVER", "PIPEWIRE_REMOTE", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(key, None)
        return env

    def _spawn(self, args, env, log_name):
        log = open(os.path.join(self.dir, log_name), "w")
        self.logs.append(log)
        return subprocess.Popen(args, env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL)

    def _wait_until(self, ready, what):
        """Waits until `ready()` holds; on a server that ended or a timeout, stops and raises."""
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            ended = [p for p in self.servers + self.helpers if p.poll() is not None]
            if ended:
                break
            if ready():
                return
            time.sleep(POLL_S)
        log = os.path.join(self.dir, os.path.basename(self.logs[-1].name)) if self.logs else ""
        tail = ""
        if log and os.path.exists(log):
            with open(log) as f:
                tail = "".join(f.readlines()[-5:])
        self.stop()
        raise RuntimeError("%s: %s did not come up within %d s%s" % (
            self.name, what, START_TIMEOUT_S, (":\n" + tail) if tail else ""))

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env(), capture_output=True, text=True, timeout=10)

    def _answers(self):
        return self._pactl("info").returncode == 0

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
        return subprocess.Popen(MONITOR_RECORDER + [path], env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def record_arrivals(self, path):
        """Like `record`, and each stretch of sound is noted with the wall-clock moment it
        reached the recorder: an `ArrivalRecorder`, ended by its `stop`."""
        return ArrivalRecorder(path, self.env())

    @staticmethod
    def stop_recording(recorder):
        stop_process(recorder)

    def _signal_servers(self, sig):
        for proc in self.servers:
            if proc.poll() is None:
                proc.send_signal(sig)

    def stall(self, ms):
        """Freezes the server (every process the sound passes through) for `ms` ms, as a
        desktop's server is when it does not get the processor."""
        self._signal_servers(signal.SIGSTOP)
        try:
            time.sleep(ms / 1000.0)
        finally:
            self._signal_servers(signal.SIGCONT)

    def kill(self):
        """The sound server dies, as when a desktop's server crashes."""
        for proc in self.servers:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def stop(self):
        self._signal_servers(signal.SIGCONT)  # a frozen process would not hear the request to end
        for proc in reversed(self.servers + self.helpers):
            stop_process(proc)
        for log in self.logs:
            log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class PulseServer(SoundServer):
    name = "pulseaudio"

    def __init__(self):
        require("pulseaudio", "pactl", "parec")
        super().__init__()
        self.socket = os.path.join(self.dir, "native")
        config = os.path.join(self.dir, "server.pa")
        with open(config, "w") as f:
            f.write(PULSE_CONFIG.format(sink=SINK, rate=RATE, socket=self.socket))
        self.servers.append(self._spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "--log-target=stderr", "-F", config], self._base_env(), "server.log"))
        self._wait_until(self._answers, "the server")


class PipeWireServer(SoundServer):
    """PipeWire, WirePlumber and pipewire-pulse on a private session bus; the null sink is
    made through the PulseAudio service, as a user would make one."""

    name = "pipewire"

    def __init__(self):
        require("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec")
        super().__init__()
        self.socket = os.path.join(self.dir, "pulse", "native")
        env = self._base_env()
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus(env)
        daemon = self._spawn(["pipewire"], env, "pipewire.log")
        self.servers.append(daemon)
        self._wait_until(lambda: os.path.exists(os.path.join(self.dir, "pipewire-0")), "pipewire")
        self.helpers.append(self._spawn(["wireplumber"], env, "wireplumber.log"))
        self.servers.append(self._spawn(["pipewire-pulse"], env, "pipewire-pulse.log"))
        self._wait_until(self._answers, "pipewire-pulse")
        made = self._pactl("load-module", "module-null-sink", "sink_name=" + SINK, "rate=%d" % RATE,
                           "channels=%d" % CHANNELS)
        if made.returncode != 0:
            self.stop()
            raise RuntimeError("pipewire: the null sink could not be made: " + made.stderr.strip())
        self._wait_until(lambda: self._pactl("set-default-sink", SINK).returncode == 0 and
                         ("Default Sink: %s\n" % SINK) in self._pactl("info").stdout, "the null sink")

    def _start_bus(self, env):
        bus, address = spawn_announcing(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         "--print-address={fd}"], env=env)
        self.helpers.append(bus)
        if not address:
            self.stop()
            raise RuntimeError("pipewire: the session bus (dbus-daemon) did not start")
        return address


SERVERS = {server.name: server for server in (PulseServer, PipeWireServer)}


class ArrivalRecorder:
    """parec recording the monitor through a pipe: the data goes to `path` (raw, as `record`
    writes it), and `arrivals` gets (wall-clock ms, frames recorded so far) for every read.
    The server hands the monitor's sound over as soon as the sink has taken it, so the
    earliest arrivals place the recording on the wall clock without any figure of the
    server's own."""

    READ_BYTES = 65536

    def __init__(self, path, env):
        self.arrivals = []
        self.proc = subprocess.Popen(MONITOR_RECORDER, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.out = open(path, "wb")
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        frames = 0
        fd = self.proc.stdout.fileno()
        carry = 0
        while True:
            data = os.read(fd, self.READ_BYTES)
            if not data:
                return
            now_ms = time.time() * 1000
            self.out.write(data)
            carry += len(data)
            frames, carry = frames + carry // BYTES_PER_FRAME, carry % BYTES_PER_FRAME
            self.arrivals.append((now_ms, frames))

    def stop(self):
        stop_process(self.proc)
        self.thread.join(timeout=10)
        self.proc.stdout.close()
        self.out.close()


def start_server(name):
    """A running server of the kind named ("pulseaudio" or "pipewire")."""
    return SERVERS[name]()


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
