"""Offline capture and the benchmark, run as a user would: no display, no sound card.
Every subprocess has a timeout."""
import errno
import filecmp
import json
import os
import struct
import subprocess
import tempfile
import threading
import unittest
import zlib

from test_player import PLAYER, RENDERER, data_copy

DATA = os.environ["VANTRELLINE_DATA_DIR"]
RUN_TIMEOUT_S = 300
# --benchmark-capture loads the show and runs the span five times for each form: many
# minutes on a busy machine.
BENCHMARK_CAPTURE_TIMEOUT_S = 1200
# A short span across a segment boundary (title into the terrain fade-in).
SPAN = ["--from", "24800", "--until", "25700"]
# A frame of that span in the capture at 20 frames per second and the same moment as a
# screenshot: frame k shows 24800 + 50 k ms.
CAPTURED_FRAME = "frame_000010.png"
SPAN_FRAMES = 18  # 900 ms at 20 frames per second
# Half the last decimal of the capture benchmark's JSON figures (3 decimals).
JSON_ROUNDING = 0.0005
# The largest pipe the player asks for (Linux's default pipe-max-size): a frame larger than
# this cannot sit in the pipe while the encoder is not reading.
MAX_PIPE_BYTES = 1 << 20
SAME_MOMENT = "25300"
# Peak memory of a screenshot run over that of the benchmark of the same span: both hold
# one frame at a time, so they differ by little more than the measuring noise.
PEAK_MEMORY_RATIO = 1.15


def run(args, env=None, timeout=RUN_TIMEOUT_S, data=DATA):
    env = dict(os.environ if env is None else env)
    env["VANTRELLINE_NO_MESSAGE_BOXES"] = "1"
    return subprocess.run([PLAYER] + RENDERER + ["--data", data] + args, env=env, capture_output=True,
                          text=True, timeout=timeout)


def run_for_peak_memory(args):
    """Runs the player to its end; its exit code and its own peak resident memory in MiB."""
    env = dict(os.environ, VANTRELLINE_NO_MESSAGE_BOXES="1")
    proc = subprocess.Popen([PLAYER] + RENDERER + ["--data", DATA] + args, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    timer = threading.Timer(RUN_TIMEOUT_S, proc.kill)
    timer.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        timer.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss / 1024.0


def read_png_chunks(path):
    """The chunk types of a PNG and its image data inflated, every CRC checked."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": no PNG signature")
    types, image, pos = [], b"", 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("%s: bad CRC in %s" % (path, kind))
        types.append(kind.decode())
        image += body if kind == b"IDAT" else b""
        pos += 12 + length
    return types, zlib.decompress(image)  # zlib checks the stream's own checksum


def pixels(path):
    """The decoded picture as a binary PPM."""
    return subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=60,
                          check=True).stdout


def probe(path):
    """The video file's streams as ffprobe reports them."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                          "stream=codec_type,codec_name,width,height,r_frame_rate,"
                          "nb_read_frames,duration", "-of", "json", path],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    return {s["codec_type"]: s for s in json.loads(out)["streams"]}


class Capture(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_png_frames_are_counted_sized_and_repeatable(self):
        for folder in ("a", "b"):
            result = run(["--mode", "161x121", "--fps", "20", "--capture", self.path(folder)] + SPAN)
            self.assertEqual(result.returncode, 0, result.stderr)
        frames = sorted(os.listdir(self.path("a")))
        self.assertEqual(len(frames), SPAN_FRAMES)
        self.assertEqual(frames, sorted(os.listdir(self.path("b"))))
        for name in frames:
            self.assertTrue(filecmp.cmp(os.path.join(self.path("a"), name),
                                        os.path.join(self.path("b"), name), shallow=False), name)
        size = subprocess.run(["identify", "-format", "%wx%h", os.path.join(self.path("a"), frames[0])],
                              capture_output=True, text=True, timeout=30).stdout
        self.assertEqual(size, "161x121")
        for name in frames:
            types, image = read_png_chunks(os.path.join(self.path("a"), name))
            self.assertEqual((types[0], types[-1], set(types[1:-1])), ("IHDR", "IEND", {"IDAT"}), name)
            self.assertEqual(len(image), 121 * (1 + 161 * 3), name)  # a filter byte before each row

    def test_a_captured_frame_is_the_screenshot_of_the_same_moment(self):
        # An odd size: rows of odd length, where a read-back of the wrong size or order shows.
        size = ["--mode", "161x121", "--fps", "20"]
        result = run(size + ["--capture", self.path("frames")] + SPAN)
        self.assertEqual(result.returncode, 0, result.stderr)
        shot = self.path("shot.png")
        result = run(size + ["--from", SPAN[1], "--screenshot", SAME_MOMENT + ":" + shot])
        self.assertEqual(result.returncode, 0, result.stderr)
        captured = pixels(os.path.join(self.path("frames"), CAPTURED_FRAME))
        self.assertEqual(captured, pixels(shot))
        self.assertGreater(len(set(captured[-161 * 121 * 3:])), 16, "a frame with little in it")

    def test_video_has_the_frames_and_the_soundtrack_of_the_span(self):
        for name in ("demo.mp4", "demo.webm"):
            with self.subTest(name):
                result = run(["--mode", "160x120", "--fps", "30", "--capture", self.path(name)] + SPAN)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertFalse(os.path.exists(self.path(name) + ".partial"))
                streams = probe(self.path(name))
                video, audio = streams["video"], streams["audio"]
                self.assertEqual((video["width"], video["height"]), (160, 120))
                self.assertEqual(video["r_frame_rate"], "30/1")
                self.assertEqual(int(video["nb_read_frames"]), 27)
                self.assertAlmostEqual(float(audio.get("duration", 0.9)), 0.9, delta=0.05)

    def test_failures_are_one_line_and_leave_no_file(self):
        no_ffmpeg = dict(os.environ, PATH="/nonexistent")
        cases = [
            ("no ffmpeg", ["--capture", self.path("x.mp4")], no_ffmpeg, "ffmpeg was not found"),
            ("unwritable", ["--capture", "/proc/no/x.mp4"], None, "cannot write"),
        ]
        for label, args, env, message in cases:
            with self.subTest(label):
                result = run(["--mode", "64x48"] + args + SPAN, env=env)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
        self.assertEqual(os.listdir(self.tmp.name), [])

    def test_a_writer_failing_part_way_ends_the_capture(self):
        # The writer thread fails after the render thread has queued frames: the capture
        # must end with one line and exit code 1, not wait for a writer that stopped.
        blocked = self.path("frames")
        os.makedirs(os.path.join(blocked, "frame_000005.png"))  # a folder where a frame goes
        fake_bin = self.path("bin")
        os.mkdir(fake_bin)
        with open(os.path.join(fake_bin, "ffmpeg"), "w") as f:
            f.write("#!/bin/sh\n/usr/bin/head -c 100000 >/dev/null\nexit 1\n")  # takes a little, then dies
        os.chmod(os.path.join(fake_bin, "ffmpeg"), 0o755)
        cases = [
            ("a frame cannot be written", blocked, None, "frame_000005.png"),
            ("ffmpeg dies", self.path("x.mp4"), dict(os.environ, PATH=fake_bin), "capture failed"),
        ]
        for label, target, env, message in cases:
            with self.subTest(label):
                result = run(["--mode", "64x48", "--capture", target] + SPAN, env=env, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stderr.count("capture failed"), 1, result.stderr)
        self.assertFalse(os.path.exists(self.path("x.mp4")))
        self.assertFalse(os.path.exists(self.path("x.mp4.partial")))


    def test_frames_lost_at_the_end_fail_the_capture(self):
        # The last frame of the span is still queued when the run reaches its end: its
        # failure is found only when the capture finishes, and must fail it all the same.
        last = "frame_%06d.png" % (SPAN_FRAMES - 1)
        full_disk = self.path("full")
        os.makedirs(full_disk)
        os.symlink("/dev/full", os.path.join(full_disk, last))  # every write: no space left
        blocked = self.path("blocked")
        os.makedirs(os.path.join(blocked, last))
        cases = [
            ("a full disk", full_disk, last + '": ' + os.strerror(errno.ENOSPC)),
            ("a frame that cannot be created", blocked, last + '": ' + os.strerror(errno.EISDIR)),
        ]
        for label, target, message in cases:
            with self.subTest(label):
                result = run(["--mode", "64x48", "--fps", "20", "--capture", target] + SPAN, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("capture failed: cannot write", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("captured", result.stderr)

    def test_a_video_missing_its_last_frame_names_the_write_that_failed(self):
        # The encoder takes every frame but the last and ends: the last frame, larger than
        # the pipe can hold, cannot be written. Whatever the encoder's exit status, the
        # capture fails and says that the frames were not taken, not that encoding failed.
        width, height = 640, 560
        frame_bytes = width * height * 3
        self.assertGreater(frame_bytes, MAX_PIPE_BYTES)
        for status in (0, 1):
            with self.subTest(encoder_exit_status=status):
                fake_bin = self.path("bin%d" % status)
                os.mkdir(fake_bin)
                with open(os.path.join(fake_bin, "ffmpeg"), "w") as f:
                    f.write("#!/bin/sh\n/usr/bin/head -c %d >/dev/null\nexit %d\n"
                            % (frame_bytes * (SPAN_FRAMES - 1), status))
                os.chmod(os.path.join(fake_bin, "ffmpeg"), 0o755)
                video = self.path("x%d.mp4" % status)
                result = run(["--mode", "%dx%d" % (width, height), "--fps", "20", "--capture", video] + SPAN,
                             env=dict(os.environ, PATH=fake_bin), timeout=120)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("capture failed: ffmpeg stopped taking frames", result.stderr)
                self.assertNotIn("could not encode", result.stderr)
                self.assertFalse(os.path.exists(video))
                self.assertFalse(os.path.exists(video + ".partial"))


    def test_the_encoders_complaint_is_shown_and_the_probers_is_not(self):
        # ffmpeg's reason for failing reaches the user; ffprobe's words about a soundtrack
        # that does not decode do not: the player's own line says what it means.
        fake_bin = self.path("bin")
        os.mkdir(fake_bin)
        with open(os.path.join(fake_bin, "ffmpeg"), "w") as f:
            f.write("#!/bin/sh\necho 'fake encoder: the disk is on fire' >&2\nexit 1\n")
        os.chmod(os.path.join(fake_bin, "ffmpeg"), 0o755)
        result = run(["--mode", "64x48", "--capture", self.path("x.mp4")] + SPAN, env=dict(os.environ, PATH=fake_bin))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("fake encoder: the disk is on fire", result.stderr.splitlines())

        data = data_copy(self.path("copy"), {"music.mp3": b"not a soundtrack\n" * 1000})
        result = run(["--mode", "64x48", "--capture", self.path("y.mp4")] + SPAN, data=data)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = [line for line in result.stderr.splitlines() if line.strip()]
        self.assertIn("cannot be decoded; the video has no audio", result.stderr)
        self.assertEqual([line for line in lines if not line.startswith("vantrelline: ")], [], result.stderr)


class Benchmark(unittest.TestCase):
    def test_table_and_json_name_the_segments_of_the_span(self):
        with tempfile.TemporaryDirectory() as tmp:
            json_path = os.path.join(tmp, "bench.json")
            result = run(["--mode", "160x120", "--fps", "20", "--benchmark", "--benchmark-json",
                          json_path] + SPAN)
            self.assertEqual(result.returncode, 0, result.stderr)
            lines = result.stdout.splitlines()
            self.assertTrue(lines[0].startswith("loading "), lines[0])
            names = [line.split()[0] for line in lines[2:-1]]
            self.assertEqual(names, ["LogoToTitle", "(gap)", "TerrainFadeIn", "(gap)", "TerrainFlight"])
            with open(json_path) as f:
                report = json.load(f)
            self.assertEqual([s["name"] for s in report["segments"]], names)
            self.assertGreater(report["peak_memory_mib"], 0)

    def test_a_json_file_that_cannot_be_written_fails_the_run(self):
        json_path = "/nonexistent-folder/bench.json"
        result = run(["--mode", "64x48", "--fps", "20", "--benchmark-json", json_path] + SPAN)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("TerrainFlight", result.stdout)
        self.assertIn("vantrelline: cannot write " + json_path, result.stderr.splitlines())

    def test_capture_costs_follow_the_benchmark_in_the_table_and_the_json(self):
        with tempfile.TemporaryDirectory() as tmp:
            json_path = os.path.join(tmp, "bench.json")
            result = run(["--mode", "160x120", "--fps", "20", "--benchmark-capture",
                          "--benchmark-json", json_path] + SPAN, timeout=BENCHMARK_CAPTURE_TIMEOUT_S)
            self.assertEqual(result.returncode, 0, result.stderr)
            forms = ["benchmark", ".mp4", ".mkv", ".webm", "PNG folder"]
            lines = result.stdout.splitlines()
            self.assertIn("TerrainFlight", result.stdout)
            self.assertEqual([line.rsplit(None, 2)[0].replace("capture ", "") for line in lines[-5:]], forms)
            with open(json_path) as f:
                report = json.load(f)
            self.assertEqual([s["name"] for s in report["segments"]][-1], "TerrainFlight")
            self.assertEqual([c["form"] for c in report["capture"]], forms)
            self.assertEqual(report["capture"][0]["ratio"], 1.0)
            # Seconds and ratios are written with 3 decimals, each rounded from the unrounded
            # times: the ratio of two written times differs from the written ratio by up to that.
            base = report["capture"][0]["wall_seconds"]
            for cost in report["capture"]:
                self.assertGreater(cost["wall_seconds"], 0)
                rounding = JSON_ROUNDING * (1 + cost["ratio"]) / base + JSON_ROUNDING
                self.assertAlmostEqual(cost["ratio"], cost["wall_seconds"] / base, delta=rounding)

    def test_a_long_screenshot_run_needs_no_more_memory_than_the_benchmark(self):
        # 300 frames of the laboratory; a run that left its frames queued grew by about a
        # frame's pixels per frame, so it would end far above the benchmark of the span.
        span = ["--mode", "320x240", "--from", "99000"]
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "last.png")
            shot_code, shot_peak = run_for_peak_memory(span + ["--screenshot", "104000:" + shot])
            bench_code, bench_peak = run_for_peak_memory(span + ["--until", "104000", "--benchmark"])
            self.assertEqual((shot_code, bench_code), (0, 0))
            self.assertTrue(os.path.exists(shot))
        self.assertLess(shot_peak, bench_peak * PEAK_MEMORY_RATIO,
                        "screenshot run %.0f MiB, benchmark %.0f MiB" % (shot_peak, bench_peak))


if __name__ == "__main__":
    unittest.main()
