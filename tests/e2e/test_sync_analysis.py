"""The sync measurement's time scale: a sound placed at a known moment of a recording is found
at that moment, however far into the recording (a step of 1 ms is 44.1 samples, and taking it
as 44 once put every cut of the measurement 59 ms late at 26 s)."""
import array
import math
import os
import random
import subprocess
import tempfile
import unittest

from sync_analysis import (MARKER_HZ, RATE, MusicMap, SampleClock, align_markers, arrival_origins, envelope, find_gaps,
                           find_markers, local_bias, music_heard_at_end, picture_shifts, skipped_gaps, stretches)

BURST_MS = 30
LEVEL = 12000


def recording_with_bursts(length_ms, bursts_ms):
    samples = array.array("h", bytes(2 * (RATE * length_ms // 1000)))
    for at in bursts_ms:
        first = round(at * RATE / 1000)
        for i in range(first, first + RATE * BURST_MS // 1000):
            samples[i] = LEVEL
    return samples


class TimeScale(unittest.TestCase):
    BURSTS_MS = [2000, 26000, 61000]

    def test_bursts_are_found_where_they_are(self):
        samples = recording_with_bursts(62000, self.BURSTS_MS)
        env = envelope(samples, 1)
        onsets = [i for i in range(1, len(env)) if env[i] > LEVEL / 2 >= env[i - 1]]
        self.assertEqual(len(onsets), len(self.BURSTS_MS))
        for found, placed in zip(onsets, self.BURSTS_MS):
            self.assertLessEqual(abs(found - placed), 1, (found, placed))
        first, gaps = find_gaps(samples)
        self.assertLessEqual(abs(first - self.BURSTS_MS[0]), 5)
        # The silence after each burst but the last ends where the next burst begins.
        for (start, length), placed in zip(gaps, self.BURSTS_MS[1:]):
            self.assertLessEqual(abs(start + length - placed), 5, (start, length, placed))


class RecorderClock(unittest.TestCase):
    PACKET_BYTES = 1764            # 441 stereo 16-bit frames at 48000 Hz: 9.1875 ms
    BYTES_PER_SECOND = 48000 * 4

    def test_a_picture_is_looked_up_at_the_sample_the_recorder_stamped_with_its_time(self):
        # The monitor hands over 400 ppm more samples than the wall clock passes: after 100 s
        # a sample count puts the sound 40 ms later than its time stamps do.
        packet_ms = self.PACKET_BYTES * 1000.0 / self.BYTES_PER_SECOND
        stamp_ms = packet_ms / 1.0004
        packets = [(1797562586.0 + k * stamp_ms / 1000, self.PACKET_BYTES) for k in range(11000)]
        clock = SampleClock(packets, self.BYTES_PER_SECOND)
        for k in (200, 5000, 10800):
            self.assertAlmostEqual(clock.sample_ms(k * stamp_ms), k * packet_ms, delta=0.1)


class ArrivalPlacement(unittest.TestCase):
    READ_MS = 20
    LATENCY_MS = 3
    STALL_AT_MS, STALL_MS = 10000, 500

    def test_late_reads_do_not_move_the_recording_and_a_stall_does(self):
        # A read every 20 ms, 3 ms after its last sample was taken; every fifth read held
        # off by 40 ms (the reader did not get the processor); from 10 s on the sink takes
        # its sound 500 ms later (a stall it did not catch up on).
        start_ms = 1799000000000.0
        arrivals = []
        for k in range(1, 1000):
            recorded_ms = k * self.READ_MS
            taken_ms = start_ms + recorded_ms + (self.STALL_MS if recorded_ms > self.STALL_AT_MS else 0)
            arrivals.append((taken_ms + self.LATENCY_MS + (40 if k % 5 == 0 else 0), recorded_ms * RATE // 1000))
        origins = dict(arrival_origins(arrivals))
        self.assertAlmostEqual(origins[5000.0], start_ms + self.LATENCY_MS, delta=0.1)
        self.assertAlmostEqual(origins[15000.0], start_ms + self.STALL_MS + self.LATENCY_MS, delta=0.1)


def recording_with_tones(length_ms, tones_ms, amplitude=8000, tone_ms=20):
    samples = array.array("h", bytes(2 * (RATE * length_ms // 1000)))
    for at in tones_ms:
        first = round(at * RATE / 1000)
        for i in range(RATE * tone_ms // 1000):
            samples[first + i] = int(amplitude * math.sin(2 * math.pi * MARKER_HZ * i / RATE))
    return samples


class MarkerTones(unittest.TestCase):
    def test_tones_are_followed_across_a_recorder_that_jumps(self):
        # A stall shifts the recorder by 480 ms for good after the third tone: the tones after
        # it lie beyond the first tone's search, but each is looked for where the last was.
        expected = [5000, 10000, 15000, 20000, 25000]
        shift = [0, 0, 0, -480, -480]
        samples = recording_with_tones(27000, [e + 35 + s for e, s in zip(expected, shift)])
        rows = find_markers(samples, expected, (-200, 300))
        self.assertEqual([round(row["bias_ms"]) for row in rows], [35 + s for s in shift])

    def test_a_recording_started_late_is_placed_by_the_tones_pattern(self):
        # A raw recorder under load gave its first sample 1.6 s after it was started: every
        # tone lies a whole interval or more before the time its start predicts.
        expected = [5000, 6830, 8410, 10570, 12050, 14320, 15900, 18230]
        samples = recording_with_tones(20000, [e - 1620 for e in expected])
        self.assertAlmostEqual(align_markers(samples, expected), -1620, delta=5)

    def test_a_cut_counts_only_where_the_tones_around_it_agree(self):
        rows = [{"expected_ms": at, "bias_ms": bias} for at, bias in
                ((5000, 1.0), (10000, 3.0), (15000, 103.0), (20000, 104.0), (40000, 104.0))]
        for at, bias in ((7000, 2.0),        # between two agreeing tones: their mean
                         (12000, None),      # a stall shifted the recorder between them
                         (17000, 103.5),
                         (30000, None),      # the tone after it lies too far
                         (3000, None)):      # no tone before it
            with self.subTest(at=at):
                self.assertEqual(local_bias(rows, at), bias)


class PictureShift(unittest.TestCase):
    def test_each_stretch_of_a_run_keeps_its_own_offset(self):
        # The picture's changes lie 30 ms from their cuts before a stall at 10 s and 250 ms
        # after it; a shift found over the whole run would miss the cuts of one stretch.
        cuts = [2000, 4000, 6000, 8000, 12000, 14000, 16000, 18000]
        spikes = [c + (30 if c < 10000 else 250) for c in cuts]
        gaps = [(10000, 500)]
        shifts = picture_shifts(cuts, spikes, lambda t: t, stretches(gaps, []))
        self.assertEqual(shifts, [30, 250])
        self.assertEqual(stretches([(3000, 40)], [7000.0]), [7000.0])


class StalledServer(unittest.TestCase):
    def test_a_silence_is_told_apart_as_music_held_back_or_skipped(self):
        # Music whose loudness changes every 10 ms without a rest; the recording goes silent
        # for 600 ms at 5 s and then plays on either from where it stopped (held back) or
        # from where it would have been (skipped).
        rng = random.Random(7)
        step = RATE // 100
        music = array.array("h", [level for _ in range(1200) for level in [rng.randint(1000, 12000)] * step])
        at, silence = 5000, 600
        cut = round(at * RATE / 1000)
        quiet = array.array("h", bytes(2 * round(silence * RATE / 1000)))
        for what, rest in (("held back", music[cut:]), ("skipped", music[cut + len(quiet):])):
            with self.subTest(what):
                recording = music[:cut] + quiet + rest
                first, gaps = find_gaps(recording)
                self.assertEqual(len(gaps), 1, gaps)
                skipped = skipped_gaps(MusicMap(recording, music), 0, first, gaps)
                self.assertEqual(skipped, gaps if what == "skipped" else [])


class EndOfTheMusic(unittest.TestCase):
    MUSIC = os.path.join(os.environ.get("VANTRELLINE_DATA_DIR", ""), "music.mp3")
    TIMELINE_END_MS = 45000
    IN_STEP_MS = 50
    GAP_BEFORE_END_MS = 1500

    def test_a_recording_that_ends_a_bar_early_or_late_is_not_taken_for_one_on_time(self):
        # The soundtrack repeats its figures bar by bar: a recording whose music ends 400 or
        # 800 ms before (or after) the timeline's end must not be read as ending with it; one
        # that ends on time is, even with the music held back by a short gap near the end.
        with tempfile.TemporaryDirectory() as tmp:
            for early_ms, gap_ms in ((0, 0), (0, 40), (410, 0), (800, 0), (-420, 0), (-800, 0)):
                with self.subTest(early_ms=early_ms, gap_ms=gap_ms):
                    raw = os.path.join(tmp, "music.raw")
                    end_ms = self.TIMELINE_END_MS - early_ms
                    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "25", "-to", "%.3f" % (end_ms / 1000),
                                    "-i", self.MUSIC, "-f", "s16le", "-ac", "2", "-ar", str(RATE), raw], check=True)
                    with open(raw, "rb") as f:
                        data = f.read()
                    # The gap holds the music back: the recording goes on gap_ms past end_ms.
                    at = len(data) - self.GAP_BEFORE_END_MS * RATE // 1000 * 4
                    data = data[:at] + bytes(gap_ms * RATE // 1000 * 4) + data[at:]
                    with open(raw, "wb") as f:
                        f.write(data)
                    heard, _ = music_heard_at_end(raw, self.MUSIC, self.TIMELINE_END_MS)
                    if early_ms == 0:
                        self.assertAlmostEqual(heard, self.TIMELINE_END_MS, delta=5)
                    else:
                        self.assertTrue(heard is None or abs(heard - self.TIMELINE_END_MS) > self.IN_STEP_MS, heard)


if __name__ == "__main__":
    unittest.main()
