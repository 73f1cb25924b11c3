"""The player on a copy of the generated data set with one member broken. Every run must end
the documented way: a picture that cannot be decoded prints " ERROR " and the show goes on
(exit 0); a short or absurd scene file ends with "Runtime error 100" (exit 100), one over the
loader's bound with "Runtime error 102" (exit 102); a soundtrack that cannot be played leaves
the show silent. No run may crash, hang, or take more memory
than a generous bound (a picture header claiming 65535 x 65535 pixels must not be honoured).

The offline runs use --benchmark on the fixed-step clock, which draws the whole timeline and
so uses every loaded asset; the soundtrack is only opened by the real-time path, which runs
briefly in a window on a private Xvfb."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xvfb import Xvfb  # noqa: E402

PLAYER = os.environ["VANTRELLINE_PLAYER"]
DATA = os.environ["VANTRELLINE_DATA_DIR"]
PICTURE_REGRESSIONS = os.environ["VANTRELLINE_PICTURE_REGRESSIONS"]
PEAK_MB = int(os.environ.get("VANTRELLINE_HOSTILE_PEAK_MB", "400"))
RUN_TIMEOUT_S = 300
OFFLINE_ARGS = ["--mode", "160x120", "--benchmark", "--fps", "4"]
REAL_TIME_ARGS = ["--mode", "320x240", "--windowed", "--until", "2000"]
PICTURE_FAILED_LINE = " ERROR "
SHORT_SCENE_LINE = "Runtime error 100"
EXIT_SHORT_SCENE = 100
LARGE_SCENE_LINE = "Runtime error 102"
EXIT_LARGE_SCENE = 102
EXIT_TIMELINE_END = 1  # the real-time show ending at --until

# Scene file layout (little-endian): the header's counts, then 530-byte materials, then
# objects with a 290-byte fixed part whose counts start after the 256-byte name.
HEADER_MATERIAL_COUNT = 262
HEADER_OBJECT_COUNT = 266
HEADER_BYTES = 290
MATERIAL_BYTES = 530
OBJECT_NAME_BYTES = 256
OBJECT_FIXED_BYTES = 290
ABSURD_COUNT = 0x7FFFFFFF


class Run:
    def __init__(self, code, out, err, peak_mb):
        self.code, self.out, self.err, self.peak_mb = code, out, err, peak_mb

    def describe(self):
        return "exit %d, peak %.0f MB\nstdout:\n%s\nstderr:\n%s" % (
            self.code, self.peak_mb, self.out[-2000:], self.err[-4000:])


def run_player(args, env):
    """Runs the player to its end and measures its own peak resident memory (wait4)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([PLAYER] + args, env=env, stdout=out, stderr=err)
        timer = threading.Timer(RUN_TIMEOUT_S, proc.kill)
        timer.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Run(proc.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"),
                   usage.ru_maxrss / 1024.0)


def offline_env():
    env = dict(os.environ)
    env["SDL_VIDEODRIVER"] = "offscreen"
    env["VANTRELLINE_NO_MESSAGE_BOXES"] = "1"
    return env


# --- ways to break a member ----------------------------------------------------------------

def truncate_to(fraction):
    def breaker(path):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[:int(len(data) * fraction)])
    return breaker


def replace_with(data):
    def breaker(path):
        with open(path, "wb") as f:
            f.write(data)
    return breaker


def random_bytes(count, seed=1):
    return random.Random(seed).randbytes(count)


def overwrite_every(stride, length, seed=2):
    """Garbage over `length` bytes of every `stride`: damaged frames in a stream."""
    def breaker(path):
        with open(path, "rb") as f:
            data = bytearray(f.read())
        garbage = random.Random(seed)
        for start in range(0, len(data), stride):
            data[start:start + length] = garbage.randbytes(len(data[start:start + length]))
        with open(path, "wb") as f:
            f.write(data)
    return breaker


def remove(path):
    os.remove(path)


def patch_i32(offset_of, value):
    """Writes `value` at the offset that `offset_of(data)` finds in the file."""
    def breaker(path):
        with open(path, "rb") as f:
            data = bytearray(f.read())
        struct.pack_into("<i", data, offset_of(data), value)
        with open(path, "wb") as f:
            f.write(data)
    return breaker


def first_object(data):
    material_count = struct.unpack_from("<i", data, HEADER_MATERIAL_COUNT)[0]
    return HEADER_BYTES + MATERIAL_BYTES * material_count


def first_object_count(index):
    """Offset of the first object's count number `index` (0 vertices, 3 faces, 4 material)."""
    return lambda data: first_object(data) + OBJECT_NAME_BYTES + 4 * index


def first_face_corner(data):
    obj = first_object(data)
    vertices, colour_vertices, tex_coords = struct.unpack_from("<3i", data, obj + OBJECT_NAME_BYTES)
    has_tex_coords, has_colour_vertices = data[obj + OBJECT_FIXED_BYTES - 2:obj + OBJECT_FIXED_BYTES]
    return (obj + OBJECT_FIXED_BYTES + 12 * vertices + (8 * tex_coords if has_tex_coords else 0)
            + (12 * colour_vertices if has_colour_vertices else 0))


def tga_header(width, height, bits=32):
    return bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", width, height) + bytes([bits, 8])


class BrokenDataSet(unittest.TestCase):
    """Each run gets its own fresh copy of the data set, broken as the test asks."""

    def run_broken(self, breaks, args=OFFLINE_ARGS, env=None):
        """Copies the data set, applies each (member, breaker) and runs the player on it."""
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        data = os.path.join(tmp.name, "data")
        shutil.copytree(DATA, data)
        for member, breaker in breaks:
            breaker(os.path.join(data, member))
        return run_player(["--data", data] + args, offline_env() if env is None else env)

    def assert_ended_cleanly(self, run, code):
        self.assertEqual(run.code, code, run.describe())
        self.assertLess(run.peak_mb, PEAK_MB, run.describe())


class Pictures(BrokenDataSet):
    CASES = [
        # (member, how it is broken)
        ("texture/terep_fold0.jpg", truncate_to(0.5)),             # terrain ground, cut in half
        ("texture/border.jpg", truncate_to(0.05)),                 # screen overlay, header only
        ("texture/greets.tga", replace_with(tga_header(65535, 65535) + bytes(64))),
        ("texture/fust.tga", replace_with(tga_header(4096, 4096) + bytes(64))),  # smoke sprite, pixels missing
        ("texture/load.jpg", replace_with(b"")),                   # the loading screen itself
        ("texture/eg_up.jpg", replace_with(random_bytes(4096))),   # sky box
        ("texture/labor_uveg.tga", replace_with(random_bytes(4096, seed=3))),
    ]

    def test_each_broken_picture_gets_a_placeholder_and_the_show_goes_on(self):
        for member, breaker in self.CASES:
            with self.subTest(member=member):
                run = self.run_broken([(member, breaker)])
                self.assert_ended_cleanly(run, 0)
                self.assertIn(PICTURE_FAILED_LINE, run.out.splitlines(), run.describe())
                self.assertIn(os.path.basename(member), run.err, run.describe())

    def test_inputs_that_once_broke_the_decoder(self):
        # Every regression input of the picture fuzzer, each in the place of one picture.
        regressions = sorted(name for name in os.listdir(PICTURE_REGRESSIONS) if not name.startswith("tiny"))
        self.assertTrue(regressions)
        members = sorted(os.listdir(os.path.join(DATA, "texture")))[:len(regressions)]
        breaks = []
        for name, member in zip(regressions, members):
            with open(os.path.join(PICTURE_REGRESSIONS, name), "rb") as f:
                breaks.append(("texture/" + member, replace_with(f.read())))
        run = self.run_broken(breaks)
        self.assert_ended_cleanly(run, 0)
        self.assertIn(PICTURE_FAILED_LINE, run.out.splitlines(), run.describe())
        for member in members:
            self.assertIn(member, run.err, run.describe())


class SceneFiles(BrokenDataSet):
    SHORT_CASES = [
        ("3ddata/terep.3dv", truncate_to(0.5)),
        ("3ddata/cam1.3dv", truncate_to(0.999)),
        ("3ddata/greets.3dv", replace_with(b"")),
        ("3ddata/terep.3dv", patch_i32(lambda data: HEADER_OBJECT_COUNT, ABSURD_COUNT)),
        ("3ddata/cam1.3dv", patch_i32(lambda data: HEADER_MATERIAL_COUNT, -1)),
        ("3ddata/terep_SHADOWMAP.3dv", patch_i32(first_object_count(0), ABSURD_COUNT)),  # vertices
        ("3ddata/cam1.3dv", patch_i32(first_object_count(3), ABSURD_COUNT)),             # faces
    ]

    def test_short_files_and_absurd_counts_end_with_runtime_error_100(self):
        for case, (member, breaker) in enumerate(self.SHORT_CASES):
            with self.subTest(case=case, member=member):
                run = self.run_broken([(member, breaker)])
                self.assert_ended_cleanly(run, EXIT_SHORT_SCENE)
                self.assertEqual(run.out.splitlines()[-1:], [SHORT_SCENE_LINE], run.describe())

    def test_a_scene_file_over_the_bound_ends_with_runtime_error_102(self):
        # 64 GB without a block on disk: refused by its size, nothing read or allocated for it.
        run = self.run_broken([("3ddata/terep.3dv", lambda path: os.truncate(path, 64 << 30))])
        self.assert_ended_cleanly(run, EXIT_LARGE_SCENE)
        self.assertEqual(run.out.splitlines()[-1:], [LARGE_SCENE_LINE], run.describe())

    def test_a_scene_file_that_is_a_fifo_is_read_to_its_end(self):
        def fifo(path):
            with open(path, "rb") as f:
                data = f.read()
            os.remove(path)
            os.mkfifo(path)

            def feed():
                with open(path, "wb") as f:  # blocks until the player opens it
                    f.write(data)
            threading.Thread(target=feed, daemon=True).start()
        run = self.run_broken([("3ddata/cam1.3dv", fifo)])
        self.assert_ended_cleanly(run, 0)

    def test_indices_out_of_range_are_reported_and_not_drawn(self):
        run = self.run_broken([
            ("3ddata/cam1.3dv", patch_i32(first_face_corner, 1000000)),
            ("3ddata/greets.3dv", patch_i32(first_object_count(4), 99)),  # material index
        ])
        self.assert_ended_cleanly(run, 0)
        self.assertRegex(run.err, r"cam1\.3dv: object 0 .*: face 0 uses vertex index 1000000", run.describe())
        self.assertRegex(run.err, r"greets\.3dv: object 0 .*material index 99", run.describe())


class Soundtrack(BrokenDataSet):
    CASES = [
        ("truncated", truncate_to(0.001)),   # a fraction of a second: it restarts at its end
        ("damaged frames", overwrite_every(4096, 512)),
        ("random bytes", replace_with(random_bytes(256 * 1024))),
        ("empty", replace_with(b"")),
        ("missing", remove),
    ]

    @classmethod
    def setUpClass(cls):
        cls.server = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def real_time_env(self):
        env = self.server.env(dict(os.environ))
        env.pop("SDL_VIDEODRIVER", None)
        env["SDL_AUDIODRIVER"] = "dummy"
        env["VANTRELLINE_NO_MESSAGE_BOXES"] = "1"
        return env

    def test_a_broken_soundtrack_never_stops_the_show(self):
        for how, breaker in self.CASES:
            with self.subTest(how):
                run = self.run_broken([("music.mp3", breaker)], REAL_TIME_ARGS, self.real_time_env())
                # The show reaches --until like one with its music: exit 1, nothing on stdout.
                self.assert_ended_cleanly(run, EXIT_TIMELINE_END)
                self.assertEqual(run.out, "", run.describe())


if __name__ == "__main__":
    unittest.main()
