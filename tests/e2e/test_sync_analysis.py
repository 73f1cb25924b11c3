"""The sync measurement's time scale: a sound placed at a known moment of a recording is found
at that moment, however far into the recording (a step of 1 ms is 44.1 samples, and taking it
as 44 once put every cut of the measurement 59 ms late at 26 s)."""
import array
import unittest

from sync_analysis import RATE, SampleClock, envelope, find_gaps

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


if __name__ == "__main__":
    unittest.main()
