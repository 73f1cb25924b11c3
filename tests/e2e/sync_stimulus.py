"""A stimulus of known timing for calibrating the sync measurement: flashes the X screen white
and, at the same moment, sends a click to the sound server, over and over. The click is
written behind a stream kept short (about 20 ms), and the server's own latency figure at the
moment of writing says when it is heard; each flash is logged with that latency.

A recorder that sees the flashes and hears the clicks shows its own bias: the click found in
the recording minus the flash found there minus the logged latency. Run as a program it prints
one JSON line per flash: {"flash_us": monotonic time, "latency_us": ...}.

With --markers there is no flash: a short high tone (above the show's music) now and then,
each logged with the wall-clock time it is heard, {"heard_us": ...}, so that a recorder's
sound time stamps can be checked in the very recording it makes of the show.

    sync_stimulus.py SECONDS [STREAM_MS] [--markers]   (DISPLAY and PULSE_SERVER from the environment)

Units: frames of 44100 Hz mono 16-bit sound; times in microseconds."""
import argparse
import ctypes
import json
import math
import random
import sys
import time

RATE = 44100
CHUNK_FRAMES = 220             # 5 ms: how often the writer looks at the clock
DEFAULT_LENGTH_MS = 20         # the stream's requested length: short, so the latency is small
CLICK_MS = 30
CLICK_HZ = 2000
CLICK_AMPLITUDE = 20000
FLASH_MS = 120
FLASH_EVERY_MS = (700, 1300)   # irregular, so a flash is never paired with the wrong click
MARKER_MS = 20
MARKER_HZ = 18000              # above almost all of the music, below the resamplers' cut-off
MARKER_AMPLITUDE = 12000
MARKER_EVERY_MS = (1500, 2500)  # a cut lies within a few seconds of a marker on each side
FIRST_MARKER_MS = 5000         # after the show's music has begun, even on a busy machine
PA_SAMPLE_S16LE = 3
PA_STREAM_PLAYBACK = 1


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [("maxlength", ctypes.c_uint32), ("tlength", ctypes.c_uint32), ("prebuf", ctypes.c_uint32),
                ("minreq", ctypes.c_uint32), ("fragsize", ctypes.c_uint32)]


class Sound:
    def __init__(self, length_ms):
        self.lib = ctypes.CDLL("libpulse-simple.so.0")
        self.lib.pa_simple_new.restype = ctypes.c_void_p
        self.lib.pa_simple_get_latency.restype = ctypes.c_uint64
        stream, error_out = ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)
        self.lib.pa_simple_write.argtypes = [stream, ctypes.c_void_p, ctypes.c_size_t, error_out]
        self.lib.pa_simple_get_latency.argtypes = [stream, error_out]
        self.lib.pa_simple_drain.argtypes = [stream, error_out]
        self.lib.pa_simple_free.argtypes = [stream]
        sample_format = SampleSpec(PA_SAMPLE_S16LE, RATE, 1)
        none = 0xFFFFFFFF
        attr = BufferAttr(none, RATE * 2 * length_ms // 1000, none, CHUNK_FRAMES * 2, none)
        error = ctypes.c_int(0)
        self.stream = self.lib.pa_simple_new(None, b"sync stimulus", PA_STREAM_PLAYBACK, None, b"clicks",
                                             ctypes.byref(sample_format), None, ctypes.byref(attr), ctypes.byref(error))
        if not self.stream:
            raise RuntimeError("cannot open the sound stream (error %d)" % error.value)

    def write(self, samples):
        data = (ctypes.c_int16 * len(samples))(*samples)
        error = ctypes.c_int(0)
        if self.lib.pa_simple_write(self.stream, data, ctypes.sizeof(data), ctypes.byref(error)) < 0:
            raise RuntimeError("sound write failed (error %d)" % error.value)

    def latency_us(self):
        return self.lib.pa_simple_get_latency(self.stream, ctypes.byref(ctypes.c_int(0)))

    def close(self):
        self.lib.pa_simple_drain(self.stream, ctypes.byref(ctypes.c_int(0)))
        self.lib.pa_simple_free(self.stream)


class Screen:
    """The root window, painted black or white."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        for name in ("XRootWindow", "XBlackPixel", "XWhitePixel"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
            getattr(self.x, name).restype = ctypes.c_ulong
        self.x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        screen = self.x.XDefaultScreen(self.display)
        self.root = self.x.XRootWindow(self.display, screen)
        self.black, self.white = self.x.XBlackPixel(self.display, screen), self.x.XWhitePixel(self.display, screen)
        self.paint(False)

    def paint(self, white):
        self.x.XSetWindowBackground(self.display, self.root, self.white if white else self.black)
        self.x.XClearWindow(self.display, self.root)
        self.x.XSync(self.display, 0)


def now_us():
    return time.monotonic_ns() // 1000


def run(seconds, length_ms):
    sound, screen = Sound(length_ms), Screen()
    click = [int(CLICK_AMPLITUDE * math.copysign(1, math.sin(2 * math.pi * CLICK_HZ * i / RATE)))
             for i in range(RATE * CLICK_MS // 1000)]
    silence = [0] * CHUNK_FRAMES
    start = now_us()
    next_flash = start + 1000000
    flash_off = None
    while now_us() < start + seconds * 1000000:
        now = now_us()
        if flash_off is not None and now >= flash_off:
            screen.paint(False)
            flash_off = None
        if now >= next_flash:
            latency = sound.latency_us()
            screen.paint(True)
            flashed = now_us()
            sound.write(click)
            print(json.dumps({"flash_us": flashed, "latency_us": latency}), flush=True)
            flash_off = flashed + FLASH_MS * 1000
            next_flash = flashed + random.randint(*FLASH_EVERY_MS) * 1000
        else:
            sound.write(silence)
    sound.close()


def run_markers(seconds, length_ms):
    sound = Sound(length_ms)
    tone = [int(MARKER_AMPLITUDE * math.sin(2 * math.pi * MARKER_HZ * i / RATE))
            for i in range(RATE * MARKER_MS // 1000)]
    silence = [0] * CHUNK_FRAMES
    start = now_us()
    next_marker = start + FIRST_MARKER_MS * 1000
    while now_us() < start + seconds * 1000000:
        if now_us() >= next_marker:
            latency = sound.latency_us()
            written = time.time_ns() // 1000
            sound.write(tone)
            print(json.dumps({"heard_us": written + latency}), flush=True)
            next_marker = now_us() + random.randint(*MARKER_EVERY_MS) * 1000
        else:
            sound.write(silence)
    sound.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("seconds", type=float)
    parser.add_argument("stream_ms", type=int, nargs="?", default=DEFAULT_LENGTH_MS)
    parser.add_argument("--markers", action="store_true")
    args = parser.parse_args()
    (run_markers if args.markers else run)(args.seconds, args.stream_ms)
